// Writes that fail: a block written short is completed with the bytes not yet
// written, a failing disk is retried after a pause, and close still finishes.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "logpoint/log_point_fixture.h"
#include "logpoint/log_point_inspector.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

// Limits the size of the files this process writes, for one test: a write
// that crosses the limit is cut short there, later ones fail with EFBIG.
class FileSizeLimit {
public:
    FileSizeLimit() {
        mOldHandler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &mOld);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &mOld);
        signal(SIGXFSZ, mOldHandler);
    }
    bool set(rlim_t bytes) {
        struct rlimit limit = mOld;
        limit.rlim_cur = bytes;
        return setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    bool lift() { return setrlimit(RLIMIT_FSIZE, &mOld) == 0; }

private:
    struct rlimit mOld;
    void (*mOldHandler)(int);
};

off_t fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

double threadCpuSeconds(pthread_t thread) {
    clockid_t clock;
    struct timespec ts;
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &ts) != 0) return -1;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

class WriteFailureTest : public LogPointTest {};

TEST_F(WriteFailureTest, ShortWriteIsCompletedWithTheRestOfTheBlock) {
    const std::string path = file("limited.wav");
    const std::string tooLarge = "Error writing to " + path + " (File too large)";
    std::vector<std::string> blocks;
    for (unsigned i = 0; i < 8; ++i) blocks.push_back(patternBytes(1000, i));
    FileSizeLimit limit;
    // Room for the header, two blocks and half of the third.
    ASSERT_TRUE(limit.set(44 + 2500));
    {
        LogPoint logger;
        logger.setFile(path.c_str());
        logger.setWaveHeaderInfo(8000, 1);
        for (size_t i = 0; i < 5; ++i) logger.logData(blocks[i].data(), 1000);
        ASSERT_TRUE(waitFor([&] { return countLogged(kTag, tooLarge, ANDROID_LOG_ERROR) == 1; }));
        EXPECT_EQ(fileSize(path), 44 + 2500);
        // The writer retries after pauses, quietly; the cut block stays queued.
        std::this_thread::sleep_for(std::chrono::milliseconds(350));
        EXPECT_EQ(countLogged(kTag, tooLarge), 1);
        EXPECT_EQ(LogPointInspector::queuedBlocks(logger), 3u);

        ASSERT_TRUE(limit.lift());
        ASSERT_TRUE(waitFor([&] { return LogPointInspector::queuedBlocks(logger) == 0; }));
        EXPECT_EQ(fileSize(path), 44 + 5000);

        // A new run of failures is reported again.
        ASSERT_TRUE(limit.set(44 + 5000 + 100));
        logger.logData(blocks[5].data(), 1000);
        ASSERT_TRUE(waitFor([&] { return countLogged(kTag, tooLarge) == 2; }));
        ASSERT_TRUE(limit.lift());
        logger.logData(blocks[6].data(), 1000);
        logger.logData(blocks[7].data(), 1000);
    }
    std::string logged;
    for (const std::string& b : blocks) logged += b;
    const std::string contents = readFile(path);
    ASSERT_EQ(contents.size(), 44 + logged.size());
    EXPECT_EQ(contents.substr(44), logged);
    EXPECT_EQ(static_cast<uint8_t>(contents[40]) | static_cast<uint8_t>(contents[41]) << 8,
              static_cast<int>(logged.size()));
    EXPECT_EQ(loggedTexts(kTag).size(), 2u);
}

TEST_F(WriteFailureTest, FullDiskKeepsTheDataQueuedWithoutSpinningAndCloses) {
    constexpr unsigned kBlocks = 20;
    const std::string noSpace = "Error writing to /dev/full (No space left on device)";
    const std::string headerFailed = "error writing wave header (No space left on device)";
    LogPoint* logger = logpoint_init();
    logpoint_set_filename(logger, "/dev/full");
    logpoint_set_wave_header_info(logger, 48000, 2);
    const std::string block = patternBytes(1920, 7);
    for (unsigned i = 0; i < kBlocks; ++i) logpoint_log_data(logger, block.data(), 1920);
    ASSERT_TRUE(waitFor([&] { return countLogged(kTag, noSpace, ANDROID_LOG_ERROR) == 1; }));

    pthread_t writer;
    ASSERT_TRUE(LogPointInspector::writerThread(*logger, &writer));
    const double cpuBefore = threadCpuSeconds(writer);
    // Half a second of retries; more blocks arrive meanwhile, as from a live stream.
    for (int i = 0; i < 50; ++i) {
        logpoint_log_data(logger, block.data(), 1920);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double cpuAfter = threadCpuSeconds(writer);
    ASSERT_GE(cpuBefore, 0);
    // A writer retrying at full speed would burn most of that half second.
    EXPECT_LT(cpuAfter - cpuBefore, 0.1);
    EXPECT_EQ(countLogged(kTag, noSpace), 1);
    EXPECT_EQ(LogPointInspector::queuedBlocks(*logger), kBlocks + 50);
    EXPECT_TRUE(LogPointInspector::isRunning(*logger));

    logpoint_close(logger);
    // Opening header, the first failed block, the blocks the stop leaves
    // unwritten, the final header.
    EXPECT_EQ(
        loggedTexts(kTag),
        (std::vector<std::string>{
            headerFailed, noSpace,
            "70 blocks not written to /dev/full: writing failed until the end", headerFailed}));
}

// A disk full as the file is opened: the header is cut short, the blocks wait.
// Once there is room, the data still starts at byte 44, and the final header
// takes its place in front of it.
TEST_F(WriteFailureTest, DataStartsAfterAHeaderThatWasCutShort) {
    const std::string path = file("cut-header.wav");
    const std::string block = patternBytes(1000, 3);
    FileSizeLimit limit;
    ASSERT_TRUE(limit.set(20));
    {
        LogPoint logger;
        logger.setFile(path.c_str());
        logger.setWaveHeaderInfo(8000, 1);
        logger.logData(block.data(), 1000);
        ASSERT_TRUE(waitFor([&] {
            return countLogged(kTag, "Error writing to " + path + " (File too large)") == 1;
        }));
        EXPECT_EQ(countLogged(kTag, "error writing wave header (File too large)"), 1);
        ASSERT_TRUE(limit.lift());
        ASSERT_TRUE(waitFor([&] { return LogPointInspector::queuedBlocks(logger) == 0; }));
    }
    const std::string contents = readFile(path);
    ASSERT_EQ(contents.size(), 44u + 1000u);
    EXPECT_EQ(contents.substr(0, 4), "RIFF");
    EXPECT_EQ(static_cast<uint8_t>(contents[40]) | static_cast<uint8_t>(contents[41]) << 8, 1000);
    EXPECT_EQ(contents.substr(44), block);
}

// The file's name removed while the logger writes: what follows goes nowhere,
// and closing says so.
TEST_F(WriteFailureTest, AFileRemovedWhileBeingWrittenIsReported) {
    const std::string path = file("removed.raw");
    const std::string block = patternBytes(1000, 5);
    LogPoint* logger = logpoint_init();
    logpoint_set_filename(logger, path.c_str());
    logpoint_log_data(logger, block.data(), 1000);
    ASSERT_TRUE(waitFor([&] { return fileSize(path) == 1000; }));
    ASSERT_EQ(unlink(path.c_str()), 0);
    logpoint_log_data(logger, block.data(), 1000);
    logpoint_close(logger);
    EXPECT_EQ(loggedTexts(kTag), std::vector<std::string>{
                                     path + " was removed while being written: its data is lost"});
}

}  // namespace
}  // namespace jovtest
