// A file that can't be opened: the logger stops starting writers and queueing
// blocks until a setter lets it try again, and says so once per name.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

#include "logpoint/log_point_fixture.h"
#include "logpoint/log_point_inspector.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

// The paths used with this lie in directories that don't exist, so the open fails with ENOENT even
// though it may create files.
std::string openFailure(const std::string& path) {
    return "Cannot open file " + path + " for logging (No such file or directory)";
}

class OpenFailureTest : public LogPointTest {};

TEST_F(OpenFailureTest, BlocksAfterAFailedOpenStartNoWriterAndAreDroppedWithOneCount) {
    constexpr unsigned kBlocks = 2000;
    const std::string unreachable = file("no/such/dir/out.raw");
    const std::string block = patternBytes(1920, 1);
    LogPoint* logger = logpoint_init();
    logpoint_set_filename(logger, unreachable.c_str());
    logpoint_log_data(logger, block.data(), 1920);
    // Blocks count as dropped only after the failure. Without the wait, some from the loop below
    // could still be queued, and the counts of 1 and 2000 would vary.
    ASSERT_TRUE(waitFor([&] { return !LogPointInspector::isRunning(*logger); }));
    pthread_t failedWriter;
    ASSERT_TRUE(LogPointInspector::writerThread(*logger, &failedWriter));

    unsigned startedWriter = 0;
    for (unsigned i = 0; i < kBlocks; ++i) {
        logpoint_log_data(logger, block.data(), 1920);
        if (LogPointInspector::isRunning(*logger)) ++startedWriter;
    }
    EXPECT_EQ(startedWriter, 0u);
    pthread_t writer;
    ASSERT_TRUE(LogPointInspector::writerThread(*logger, &writer));
    // isRunning() alone could miss a writer that started and failed between two checks, so the
    // thread handle is compared as well.
    EXPECT_TRUE(pthread_equal(writer, failedWriter));
    // Only the block logged before the failure is held.
    EXPECT_EQ(LogPointInspector::queuedBlocks(*logger), 1u);
    EXPECT_EQ(LogPointInspector::queuedBytes(*logger), 1920u);

    // Closing reports the drops, so the log is compared only afterwards. The 2000 are the loop's
    // blocks; the first one was queued, not dropped, and isn't counted.
    logpoint_close(logger);
    EXPECT_EQ(loggedTexts(kTag),
              (std::vector<std::string>{openFailure(unreachable),
                                        "Blocks dropped while the file couldn't be opened: 2000"}));
}

TEST_F(OpenFailureTest, EverySetterLetsTheWriterTryAgainAndEachNameIsLoggedOnce) {
    const std::string first = file("no/first/out.raw");
    const std::string second = file("no/second/out.raw");
    const std::string path = file("out.raw");
    struct Step {
        const char* what;
        std::function<void(LogPoint&)> set;
    };
    // Each step runs with no writer active, because the loop waits for the previous one to fail; a
    // setter would be refused otherwise.
    const Step steps[] = {
        {"a name", [&](LogPoint& l) { l.setFile(first.c_str()); }},
        {"the same name", [&](LogPoint& l) { l.setFile(first.c_str()); }},
        {"header values", [](LogPoint& l) { l.setWaveHeaderInfo(0, 0); }},
        {"the same name, flat", [&](LogPoint& l) { logpoint_set_filename(&l, first.c_str()); }},
        {"another name", [&](LogPoint& l) { l.setFile(second.c_str()); }},
    };
    std::string logged;
    {
        LogPoint logger;
        // Serves both as the pattern's seed and as the number of blocks logged so far.
        unsigned seed = 0;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.set(logger);
            const std::string block = patternBytes(100, ++seed);
            logger.logData(block.data(), static_cast<unsigned>(block.size()));
            logged += block;
            // A writer was started for the block, and failed.
            ASSERT_TRUE(waitFor([&] { return !LogPointInspector::isRunning(logger); }));
            // No failed round loses its block: the queue grows from 1 to 5 over the steps.
            EXPECT_EQ(LogPointInspector::queuedBlocks(logger), seed);
        }
        // With a name that can be opened, one writer delivers the five held blocks and the last
        // one, 600 bytes in all, oldest first.
        logger.setFile(path.c_str());
        const std::string last = patternBytes(100, ++seed);
        logger.logData(last.data(), static_cast<unsigned>(last.size()));
        logged += last;
    }
    EXPECT_EQ(readFile(path), logged);
    // Five opens failed but only two names were involved, hence two messages. No drop count
    // follows, since a setter came before every block.
    EXPECT_EQ(loggedTexts(kTag),
              (std::vector<std::string>{openFailure(first), openFailure(second)}));
}

}  // namespace
}  // namespace jovtest
