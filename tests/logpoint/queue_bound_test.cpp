// The queue's bound: 768000 bytes (4 s of 48 kHz stereo 16-bit) wait for the
// writer at most; newer blocks are dropped, the caller never waits, and a run of
// drops is logged once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "logpoint/log_point_fixture.h"
#include "logpoint/log_point_inspector.h"
#include "logpoint/pipe_reader.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

constexpr size_t kBound = 768000;
constexpr unsigned kBlockSize = 1920;
constexpr unsigned kBlocksThatFit = kBound / kBlockSize;

class QueueBoundTest : public LogPointTest {};

TEST_F(QueueBoundTest, BlocksPastTheBoundAreDroppedAndTheRunIsLoggedOnce) {
    const std::string full = "Queue full (768000 bytes): dropping new blocks";
    // The writer waits in its first write until the test reads the pipe, so
    // every block logged until then stays queued.
    const std::string fifo = file("full.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PipeReader pipe(fifo);
    const std::string filled = pipe.fill();
    std::vector<std::string> blocks;
    for (unsigned i = 0; i < kBlocksThatFit + 3; ++i) blocks.push_back(patternBytes(kBlockSize, i));
    {
        LogPoint logger;
        logger.setFile(fifo.c_str());
        for (unsigned i = 0; i < kBlocksThatFit; ++i) logger.logData(blocks[i].data(), kBlockSize);
        EXPECT_EQ(LogPointInspector::queuedBytes(logger), kBound);
        EXPECT_EQ(LogPointInspector::queuedBlocks(logger), kBlocksThatFit);

        // Past the bound: dropped, with one message for the run.
        logger.logData(blocks[kBlocksThatFit].data(), kBlockSize);
        logger.logData(blocks[kBlocksThatFit + 1].data(), kBlockSize);
        EXPECT_EQ(LogPointInspector::queuedBlocks(logger), kBlocksThatFit);
        EXPECT_EQ(countLogged(kTag, full, ANDROID_LOG_ERROR), 1);

        // Once the writer has caught up, blocks are taken again.
        pipe.start();
        ASSERT_TRUE(waitFor([&] { return LogPointInspector::queuedBlocks(logger) == 0; }));
        EXPECT_EQ(LogPointInspector::queuedBytes(logger), 0u);
        logger.logData(blocks[kBlocksThatFit + 2].data(), kBlockSize);
    }
    std::string expected = filled;
    for (unsigned i = 0; i < kBlocksThatFit; ++i) expected += blocks[i];
    expected += blocks[kBlocksThatFit + 2];
    const std::string& contents = pipe.finish();
    EXPECT_EQ(contents.size(), expected.size());
    EXPECT_TRUE(contents == expected);
    EXPECT_EQ(countLogged(kTag, full), 1);
    // Besides, a pipe can't seek.
    EXPECT_EQ(loggedTexts(kTag).size(), 2u);
}

TEST_F(QueueBoundTest, ABlockLargerThanTheBoundIsDroppedAndSmallerOnesStillFit) {
    const std::string path = file("large.raw");
    const std::string large(kBound + 1, 'L');
    const std::string small = patternBytes(kBlockSize, 3);
    {
        LogPoint logger;
        logger.setFile(path.c_str());
        logger.logData(large.data(), static_cast<unsigned>(large.size()));
        logger.logData(small.data(), kBlockSize);
    }
    EXPECT_EQ(readFile(path), small);
    EXPECT_EQ(loggedTexts(kTag),
              (std::vector<std::string>{"Queue full (768000 bytes): dropping new blocks"}));
}

}  // namespace
}  // namespace jovtest
