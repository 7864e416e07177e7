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

// Runs either writer into a temporary file and returns what it wrote. The heading holds quotation
// marks, so each form has to show how it treats them.
std::string written(void (*writer)(const Report&, const std::string&, FILE*),
                    const Report& report) {
    TempDir dir;
    FILE* out = fopen(dir.file("out").c_str(), "w");
    writer(report, "heading \"1\"", out);
    // Closing flushes the buffered text; read any earlier, the file could still be empty or cut
    // short.
    fclose(out);
    return readFile(dir.file("out"));
}

// One result of each status, covering a figure, an empty subject, a reason with quotation marks, a
// backslash and a line feed, and a figure that is not a number. add() returns the new result, so
// its figures can be appended in the same statement.
Report sample() {
    Report report;
    report.add(Status::kOk, "kernels.time", "8000->16000 mono", "portable 31.60 ns")
        .figures.emplace_back("portable", 31.6);
    report.add(Status::kWarn, "sensor.event", "", "no event");
    report.add(Status::kFail, "echo.control", "Mic Bias3 Enable", "logs \"x\\y\"\n")
        .figures.emplace_back("nan", std::nan(""));
    return report;
}

// The status is padded to 6 characters and the check's name to 19, so the texts line up. An empty
// subject also drops its colon. Quotation marks and backslashes stay as they are, but the line
// feed becomes \x0a, which keeps each result on one line. Figures don't appear in this form.
TEST(CheckReport, TextHasOneLinePerCheckAndASummary) {
    EXPECT_EQ(written(jovcheck::writeText, sample()),
              "heading \"1\"\n"
              "ok    kernels.time       8000->16000 mono: portable 31.60 ns\n"
              "warn  sensor.event       no event\n"
              "fail  echo.control       Mic Bias3 Enable: logs \"x\\y\"\\x0a\n"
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

// Names the device gives (a card's, a USB device maker's, the sensor's), in
// the subject or the reason, as each form writes them.
struct DeviceText {
    const char* what;
    // A std::string, because the NUL row needs its length given: built from a plain literal it
    // would end after "a".
    std::string given;
    std::string text;  // in the text report
    std::string json;  // inside the JSON string
};

const DeviceText kDeviceTexts[] = {
    {"plain", "USB Audio", "USB Audio", "USB Audio"},
    {"escape sequence", "Mic\x1b[2J\x1b]0;title\x07", "Mic\\x1b[2J\\x1b]0;title\\x07",
     "Mic\\u001b[2J\\u001b]0;title\\u0007"},
    {"carriage return and backspace", "bad\rok\b\b", "bad\\x0dok\\x08\\x08",
     "bad\\u000dok\\u0008\\u0008"},
    {"line feed and tab", "a\nok    card.list\tb", "a\\x0aok    card.list\\x09b",
     "a\\u000aok    card.list\\u0009b"},
    {"delete", "x\x7fy", "x\\x7fy", "x\\u007fy"},
    {"C1 control (CSI)",
     "x\xc2\x9b"
     "31my",
     "x\\u009b31my", "x\\u009b31my"},
    {"multi-byte characters", "Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa7",
     "Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa7", "Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa7"},
    {"cut in the middle of a character", "Caf\xc3", "Caf\\xc3", "Caf\\ufffd"},
    {"cut in a three-byte character", "x\xe2\x82", "x\\xe2\\x82", "x\\ufffd\\ufffd"},
    {"stray continuation byte", "\x80x", "\\x80x", "\\ufffdx"},
    {"overlong slash", "\xc0\xaf", "\\xc0\\xaf", "\\ufffd\\ufffd"},
    {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", "\\ufffd\\ufffd\\ufffd"},
    {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", "\\ufffd\\ufffd\\ufffd\\ufffd"},
    {"NUL", std::string("a\0b", 3), "a\\x00b", "a\\u0000b"},
};

TEST(CheckReport, TextShowsDeviceControlsAndBrokenCharactersEscaped) {
    for (const DeviceText& t : kDeviceTexts) {
        SCOPED_TRACE(t.what);
        Report report;
        // The same text goes in as the subject and within the reason, so a form that escaped only
        // one of them would fail.
        report.add(Status::kOk, "card.list", t.given, "card " + t.given);
        EXPECT_EQ(written(jovcheck::writeText, report), "heading \"1\"\nok    card.list          " +
                                                            t.text + ": card " + t.text +
                                                            "\nsummary: 1 ok, 0 warn, 0 fail\n");
    }
}

TEST(CheckReport, JsonIsValidUtf8WithDeviceControlsEscaped) {
    for (const DeviceText& t : kDeviceTexts) {
        SCOPED_TRACE(t.what);
        Report report;
        report.add(Status::kOk, "card.list", t.given, "card " + t.given);
        // The whole output is compared, so an unescaped byte anywhere in it would show.
        EXPECT_EQ(
            written(jovcheck::writeJson, report),
            "{\"heading\": \"heading \\\"1\\\"\",\n \"checks\": [\n  {\"check\": \"card.list\", "
            "\"subject\": \"" +
                t.json + "\", \"status\": \"ok\", \"reason\": \"card " + t.json +
                "\"}],\n \"summary\": {\"ok\": 1, \"warn\": 0, \"fail\": 0}}\n");
    }
}

// Covers an empty report, one with only a warning and an ok, and one with a failure added: the
// first two give 0, and a single failure is enough for 1.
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
    // The leading spaces go and the quotation marks are added around what is left.
    EXPECT_EQ(jovcheck::quoted("    Failed to initialize mixer controls"),
              "\"Failed to initialize mixer controls\"");
    // An empty text still gives a pair of quotation marks, so it stays visible within a reason.
    EXPECT_EQ(jovcheck::quoted(""), "\"\"");
}

}  // namespace
}  // namespace jovtest
