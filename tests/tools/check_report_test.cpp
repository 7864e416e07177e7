// jovaudio-check's two forms of the report and its exit status.
#include <cmath>
#include <cstdio>
#include <string>

#include "report.h"
#include "support/temp_dir.h"
#include "tools/check_fixture.h"

namespace jovtest {
namespace {

using jovcheck::Report;
using jovcheck::Status;

std::string written(void (*writer)(const Report&, const std::string&, FILE*),
                    const Report& report) {
    TempDir dir;
    FILE* out = fopen(dir.file("out").c_str(), "w");
    writer(report, "heading \"1\"", out);
    fclose(out);
    return readFile(dir.file("out"));
}

Report sample() {
    Report report;
    report.add(Status::kOk, "kernels.time", "8000->16000 mono", "portable 31.60 ns")
        .figures.emplace_back("portable", 31.6);
    report.add(Status::kWarn, "sensor.event", "", "no event");
    report.add(Status::kFail, "echo.control", "Mic Bias3 Enable", "logs \"x\\y\"\n")
        .figures.emplace_back("nan", std::nan(""));
    return report;
}

TEST(CheckReport, TextHasOneLinePerCheckAndASummary) {
    EXPECT_EQ(written(jovcheck::writeText, sample()),
              "heading \"1\"\n"
              "ok    kernels.time       8000->16000 mono: portable 31.60 ns\n"
              "warn  sensor.event       no event\n"
              "fail  echo.control       Mic Bias3 Enable: logs \"x\\y\"\n\n"
              "summary: 1 ok, 1 warn, 1 fail\n");
}

TEST(CheckReport, JsonEscapesTextsAndGivesFigures) {
    EXPECT_EQ(written(jovcheck::writeJson, sample()),
              "{\"heading\": \"heading \\\"1\\\"\",\n"
              " \"checks\": [\n"
              "  {\"check\": \"kernels.time\", \"subject\": \"8000->16000 mono\", \"status\": "
              "\"ok\", \"reason\": \"portable 31.60 ns\", \"figures\": {\"portable\": 31.6}},\n"
              "  {\"check\": \"sensor.event\", \"subject\": \"\", \"status\": \"warn\", "
              "\"reason\": \"no event\"},\n"
              "  {\"check\": \"echo.control\", \"subject\": \"Mic Bias3 Enable\", \"status\": "
              "\"fail\", \"reason\": \"logs \\\"x\\\\y\\\"\\u000a\", \"figures\": {\"nan\": "
              "null}}],\n"
              " \"summary\": {\"ok\": 1, \"warn\": 1, \"fail\": 1}}\n");
}

TEST(CheckReport, ExitStatusIsZeroOnlyWithoutFailures) {
    Report report;
    EXPECT_EQ(jovcheck::exitStatus(report), 0);
    report.add(Status::kWarn, "a", "", "");
    report.add(Status::kOk, "b", "", "");
    EXPECT_EQ(jovcheck::exitStatus(report), 0);
    report.add(Status::kFail, "c", "", "");
    EXPECT_EQ(jovcheck::exitStatus(report), 1);
}

TEST(CheckReport, QuotesLoggedTextsWithoutTheirIndentation) {
    EXPECT_EQ(jovcheck::quoted("    Failed to initialize mixer controls"),
              "\"Failed to initialize mixer controls\"");
    EXPECT_EQ(jovcheck::quoted(""), "\"\"");
}

}  // namespace
}  // namespace jovtest
