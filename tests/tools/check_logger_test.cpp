// The logger's folder as jovaudio-check reports it.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "logger_check.h"
#include "tools/check_fixture.h"

namespace jovtest {
namespace {

using jovcheck::Result;
using jovcheck::Status;

using LoggerCheck = CheckTest;

TEST_F(LoggerCheck, AWritableFolderWithItsFreeSpace) {
    const Result result = only(run(jovcheck::checkLogger), "logger.folder");
    EXPECT_EQ(result.subject, debugDir());
    EXPECT_EQ(result.reason.rfind("writable, ", 0), 0u) << result.reason;
    ASSERT_EQ(result.figures.size(), 1u);
    EXPECT_GT(result.figures[0].second, 0.0);
}

TEST_F(LoggerCheck, AMissingFolderOrAFileFails) {
    ASSERT_EQ(rmdir(debugDir().c_str()), 0);
    Result result = only(run(jovcheck::checkLogger), "logger.folder");
    EXPECT_EQ(result.status, Status::kFail);
    EXPECT_EQ(result.reason, "No such file or directory");
    writeFile(debugDir(), "");
    result = only(run(jovcheck::checkLogger), "logger.folder");
    EXPECT_EQ(result.status, Status::kFail);
    EXPECT_EQ(result.reason, "exists, but is not a folder");
    unlink(debugDir().c_str());
    mkdir(debugDir().c_str(), 0755);
}

TEST_F(LoggerCheck, AFolderItCannotWriteFails) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes to any folder";
    ASSERT_EQ(chmod(debugDir().c_str(), 0555), 0);
    const Result result = only(run(jovcheck::checkLogger), "logger.folder");
    chmod(debugDir().c_str(), 0755);
    EXPECT_EQ(result.status, Status::kFail);
    EXPECT_EQ(result.reason, "not writable: Permission denied");
}

TEST_F(LoggerCheck, LessThanAMinuteOfStereoFreeWarns) {
    jovcheck::Report report;
    jovcheck::reportFreeSpace("/data/debug", 11519999, &report);
    jovcheck::reportFreeSpace("/data/debug", 2500000000u, &report);
    ASSERT_EQ(report.results().size(), 2u);
    EXPECT_EQ(report.results()[0].status, Status::kWarn);
    EXPECT_EQ(report.results()[0].reason,
              "writable, but only 11.5 MB free: less than a minute of 48 kHz stereo");
    EXPECT_EQ(report.results()[1].status, Status::kOk);
    EXPECT_EQ(report.results()[1].reason, "writable, 2.5 GB free");
}

}  // namespace
}  // namespace jovtest
