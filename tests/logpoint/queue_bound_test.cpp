// The queue's bound: 768000 bytes (4 s of 48 kHz stereo 16-bit) wait for the
// writer at most; newer blocks are dropped, the caller never waits, and a run of
// drops is logged once.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "logpoint/log_point_fixture.h"
#include "logpoint/log_point_inspector.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

constexpr size_t kBound = 768000;
constexpr unsigned kBlockSize = 1920;
constexpr unsigned kBlocksThatFit = kBound / kBlockSize;

// A named pipe filled to capacity before the logger opens it: the writer's
// first write waits until startReading(), so that every block logged until then
// stays queued.
class FullPipe {
public:
    explicit FullPipe(std::string path) : mPath(std::move(path)) {
        EXPECT_EQ(mkfifo(mPath.c_str(), 0600), 0);
        mRead = open(mPath.c_str(), O_RDONLY | O_NONBLOCK);
        // Held until finish(), so that the reader sees the end of the data
        // only once the logger has closed too.
        mHold = open(mPath.c_str(), O_WRONLY | O_NONBLOCK);
        EXPECT_GE(mRead, 0);
        EXPECT_GE(mHold, 0);
        const char chunk[256] = {};
        ssize_t n;
        while ((n = write(mHold, chunk, sizeof(chunk))) > 0) mFilled.append(chunk, n);
        while ((n = write(mHold, chunk, 1)) > 0) mFilled.append(chunk, n);
        EXPECT_EQ(errno, EAGAIN);
    }
    ~FullPipe() {
        if (mHold >= 0) close(mHold);
        if (mThread.joinable()) mThread.join();
        if (mRead >= 0) close(mRead);
    }
    const std::string& path() const { return mPath; }
    const std::string& filled() const { return mFilled; }

    void startReading() {
        fcntl(mRead, F_SETFL, fcntl(mRead, F_GETFL) & ~O_NONBLOCK);
        mThread = std::thread([this] {
            char chunk[8192];
            ssize_t n;
            while ((n = read(mRead, chunk, sizeof(chunk))) > 0) mData.append(chunk, n);
        });
    }
    // Everything read; call after the logger has closed.
    const std::string& finish() {
        close(mHold);
        mHold = -1;
        mThread.join();
        return mData;
    }

private:
    std::string mPath;
    int mRead = -1;
    int mHold = -1;
    std::string mFilled;
    std::thread mThread;
    std::string mData;
};

class QueueBoundTest : public LogPointTest {};

TEST_F(QueueBoundTest, BlocksPastTheBoundAreDroppedAndTheRunIsLoggedOnce) {
    const std::string full = "Queue full (768000 bytes): dropping new blocks";
    FullPipe pipe(file("full.fifo"));
    std::vector<std::string> blocks;
    for (unsigned i = 0; i < kBlocksThatFit + 3; ++i) blocks.push_back(patternBytes(kBlockSize, i));
    {
        LogPoint logger;
        logger.setFile(pipe.path().c_str());
        for (unsigned i = 0; i < kBlocksThatFit; ++i) logger.logData(blocks[i].data(), kBlockSize);
        EXPECT_EQ(LogPointInspector::queuedBytes(logger), kBound);
        EXPECT_EQ(LogPointInspector::queuedBlocks(logger), kBlocksThatFit);

        // Past the bound: dropped, with one message for the run.
        logger.logData(blocks[kBlocksThatFit].data(), kBlockSize);
        logger.logData(blocks[kBlocksThatFit + 1].data(), kBlockSize);
        EXPECT_EQ(LogPointInspector::queuedBlocks(logger), kBlocksThatFit);
        EXPECT_EQ(countLogged(kTag, full, ANDROID_LOG_ERROR), 1);

        // Once the writer has caught up, blocks are taken again.
        pipe.startReading();
        ASSERT_TRUE(waitFor([&] { return LogPointInspector::queuedBlocks(logger) == 0; }));
        EXPECT_EQ(LogPointInspector::queuedBytes(logger), 0u);
        logger.logData(blocks[kBlocksThatFit + 2].data(), kBlockSize);
    }
    std::string expected = pipe.filled();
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
