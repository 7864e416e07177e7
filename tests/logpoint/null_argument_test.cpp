// Null arguments to the methods and their flat wrappers are refused with a
// message; the logger stays as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "logpoint/log_point_fixture.h"
#include "logpoint/log_point_inspector.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

class NullArgumentTest : public LogPointTest {};

TEST_F(NullArgumentTest, EachNullArgumentIsRefusedWithAMessage) {
    const std::string noName = "setFile() failed: no name";
    const std::string noPart = "setFileWithTimestamp() failed: no prefix or suffix";
    struct Case {
        const char* what;
        // Takes a pointer so that methods and flat wrappers fit the same table.
        std::function<void(LogPoint*)> call;
        std::string message;
    };
    // The two lengths, 10 and 1920, differ so that the message is seen to report the length passed
    // in.
    const Case cases[] = {
        {"setFile", [](LogPoint* l) { l->setFile(nullptr); }, noName},
        {"logpoint_set_filename", [](LogPoint* l) { logpoint_set_filename(l, nullptr); }, noName},
        {"setFileWithTimestamp prefix",
         [](LogPoint* l) { l->setFileWithTimestamp(nullptr, ".wav"); }, noPart},
        {"setFileWithTimestamp suffix",
         [](LogPoint* l) { l->setFileWithTimestamp("rx_", nullptr); }, noPart},
        {"logpoint_set_file_with_timestamp",
         [](LogPoint* l) { logpoint_set_file_with_timestamp(l, nullptr, nullptr); }, noPart},
        {"logData", [](LogPoint* l) { l->logData(nullptr, 10); },
         "logData() failed: no data for 10 bytes"},
        {"logpoint_log_data", [](LogPoint* l) { logpoint_log_data(l, nullptr, 1920); },
         "logData() failed: no data for 1920 bytes"},
    };
    const std::string path = file("kept.raw");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogPoint* logger = logpoint_init();
        // A valid name is set first, so that a refused call that cleared or replaced it would be
        // noticed below.
        logpoint_set_filename(logger, path.c_str());
        // Whatever was logged up to here is discarded; the comparison below then demands exactly
        // one message from the call itself.
        clearLog();
        c.call(logger);
        EXPECT_EQ(loggedTexts(kTag), std::vector<std::string>{c.message});
        EXPECT_EQ(std::string(getFilename(logger)), path);
        EXPECT_EQ(LogPointInspector::queuedBlocks(*logger), 0u);
        // The refusal has to come before the writer is started, or a bad call would already create
        // or truncate the file.
        EXPECT_FALSE(LogPointInspector::isRunning(*logger));
        logpoint_close(logger);
    }
}

TEST_F(NullArgumentTest, AnEmptyBlockNeedsNoData) {
    const std::string path = file("empty.raw");
    // Old contents make the truncation visible: they would survive if the writer never opened the
    // file.
    writeFile(path, "old");
    {
        LogPoint logger;
        logger.setFile(path.c_str());
        logger.logData(nullptr, 0);
        // The empty block started the writer, which truncates the file.
        EXPECT_TRUE(LogPointInspector::isRunning(logger));
    }
    // Read after the logger's scope, so the writer has finished.
    EXPECT_EQ(readFile(path), "");
    EXPECT_TRUE(loggedTexts(kTag).empty());
}

}  // namespace
}  // namespace jovtest
