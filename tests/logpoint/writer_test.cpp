// The writer thread: file contents, order, a failed open, closing with blocks
// queued, and a caller that never waits for file output.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "logpoint/log_point_fixture.h"
#include "logpoint/log_point_inspector.h"
#include "logpoint/pipe_reader.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

class WriterTest : public LogPointTest {};

TEST_F(WriterTest, RawFileHoldsExactlyTheLoggedBytes) {
    struct HeaderValues {
        unsigned sampleRate;
        unsigned channels;
    };
    const HeaderValues noHeader[] = {{0, 0}, {8000, 0}, {0, 2}};
    const size_t sizes[] = {0, 1, 127, 128, 129, 253, 513, 1920, 4096};
    for (const HeaderValues& h : noHeader) {
        const std::string path =
            file("raw-" + std::to_string(h.sampleRate) + "-" + std::to_string(h.channels) + ".raw");
        std::string logged;
        {
            LogPoint logger;
            logger.setFile(path.c_str());
            logger.setWaveHeaderInfo(h.sampleRate, h.channels);
            for (size_t i = 0; i < sizeof(sizes) / sizeof(sizes[0]); ++i) {
                const std::string block = patternBytes(sizes[i], static_cast<unsigned>(i));
                logger.logData(block.data(), static_cast<unsigned>(block.size()));
                logged += block;
            }
        }
        EXPECT_EQ(readFile(path), logged) << h.sampleRate << " Hz, " << h.channels << " channels";
    }
    EXPECT_TRUE(loggedTexts(kTag).empty());
}

TEST_F(WriterTest, CallerMemoryIsCopiedAtOnce) {
    const std::string path = file("copied.raw");
    std::string block = patternBytes(500, 9);
    const std::string original = block;
    {
        LogPoint logger;
        logger.setFile(path.c_str());
        logger.logData(block.data(), static_cast<unsigned>(block.size()));
        block.assign(block.size(), 'x');
    }
    EXPECT_EQ(readFile(path), original);
}

// The descriptor open on `path` in this process; -1 when there is none.
int descriptorOpenOn(const std::string& path) {
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return -1;
    int found = -1;
    while (struct dirent* entry = readdir(fds)) {
        char target[PATH_MAX];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
        if (n > 0 && std::string(target, n) == path) found = atoi(entry->d_name);
    }
    closedir(fds);
    return found;
}

TEST_F(WriterTest, TheFileIsOpenedCloseOnExec) {
    const std::string path = file("cloexec.raw");
    const std::string block = patternBytes(10, 2);
    LogPoint logger;
    logger.setFile(path.c_str());
    logger.logData(block.data(), static_cast<unsigned>(block.size()));
    // The writer keeps the file open until the logger is closed.
    ASSERT_TRUE(waitFor([&] { return readFile(path) == block; }));
    const int fd = descriptorOpenOn(path);
    ASSERT_GE(fd, 0);
    const int flags = fcntl(fd, F_GETFD);
    ASSERT_GE(flags, 0);
    EXPECT_TRUE(flags & FD_CLOEXEC);
}

TEST_F(WriterTest, AnExistingFileIsTruncated) {
    const std::string path = file("old.raw");
    writeFile(path, std::string(10000, 'o'));
    const std::string block = patternBytes(100, 4);
    {
        LogPoint logger;
        logger.setFile(path.c_str());
        logger.logData(block.data(), static_cast<unsigned>(block.size()));
    }
    EXPECT_EQ(readFile(path), block);
}

TEST_F(WriterTest, WriterThreadIsNamedAndWaitsIdleForBlocks) {
    const std::string path = file("named.raw");
    const std::string block = patternBytes(10, 5);
    LogPoint logger;
    logger.setFile(path.c_str());
    logger.logData(block.data(), static_cast<unsigned>(block.size()));
    ASSERT_TRUE(waitFor([&] { return LogPointInspector::queuedBlocks(logger) == 0; }));
    pthread_t writer;
    ASSERT_TRUE(LogPointInspector::writerThread(logger, &writer));
    char name[32] = {};
    ASSERT_EQ(pthread_getname_np(writer, name, sizeof(name)), 0);
    EXPECT_STREQ(name, "Audio Logpoint");
    // A writer that has written everything keeps running and takes the next block.
    EXPECT_TRUE(LogPointInspector::isRunning(logger));
    logger.logData(block.data(), static_cast<unsigned>(block.size()));
    ASSERT_TRUE(waitFor([&] { return readFile(path).size() == 2 * block.size(); }));
}

TEST_F(WriterTest, FailedOpenLeavesTheBlocksQueuedForTheNextNamedWriter) {
    const std::string unreachable = file("no/such/dir/out.raw");
    const std::string path = file("out.raw");
    const std::string message =
        "Cannot open file " + unreachable + " for logging (No such file or directory)";
    std::vector<std::string> blocks;
    for (unsigned i = 0; i < 5; ++i) blocks.push_back(patternBytes(100 + i, i));
    {
        LogPoint logger;
        logger.setFile(unreachable.c_str());
        logger.logData(blocks[0].data(), static_cast<unsigned>(blocks[0].size()));
        ASSERT_TRUE(waitFor([&] { return !LogPointInspector::isRunning(logger); }));
        EXPECT_EQ(countLogged(kTag, message, ANDROID_LOG_ERROR), 1);

        // Idle after a failed open, the logger starts no writer for the next
        // block and drops it.
        logger.logData(blocks[1].data(), static_cast<unsigned>(blocks[1].size()));
        EXPECT_FALSE(LogPointInspector::isRunning(logger));
        EXPECT_EQ(LogPointInspector::queuedBlocks(logger), 1u);

        // The name can be changed; the next block starts a writer.
        logger.setFile(path.c_str());
        EXPECT_EQ(std::string(getFilename(&logger)), path);
        for (size_t i = 2; i < blocks.size(); ++i) {
            logger.logData(blocks[i].data(), static_cast<unsigned>(blocks[i].size()));
        }
    }
    std::string expected = blocks[0];
    for (size_t i = 2; i < blocks.size(); ++i) expected += blocks[i];
    EXPECT_EQ(readFile(path), expected);
    EXPECT_EQ(
        loggedTexts(kTag),
        (std::vector<std::string>{message, "Blocks dropped while the file couldn't be opened: 1"}));
}

TEST_F(WriterTest, LoggerDestroyedIdleAfterAFailedOpenFreesItsQueue) {
    // Under the address sanitizer, a block not freed here is reported as a leak.
    LogPoint* logger = logpoint_init();
    logpoint_set_filename(logger, file("no/such/dir/x.raw").c_str());
    for (unsigned i = 0; i < 3; ++i) logpoint_log_data(logger, "abcdef", 6);
    ASSERT_TRUE(waitFor([&] { return !LogPointInspector::isRunning(*logger); }));
    logpoint_close(logger);
}

TEST_F(WriterTest, LogDataNeverWaitsForFileOutput) {
    // The writer writes into a named pipe that nobody reads: once the pipe is
    // full, its write blocks. Logging goes on all the same.
    const std::string fifo = file("stuck.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    constexpr size_t kBlocks = 300;
    constexpr size_t kBlockSize = 1000;  // whole blocks below PIPE_BUF: each write is atomic
    std::string logged;
    for (unsigned i = 0; i < kBlocks; ++i) logged += patternBytes(kBlockSize, i);

    PipeReader reader(fifo);
    {
        LogPoint logger;
        logger.setFile(fifo.c_str());
        std::atomic<bool> loggedAll{false};
        std::thread caller([&] {
            for (size_t i = 0; i < kBlocks; ++i) {
                logger.logData(logged.data() + i * kBlockSize, kBlockSize);
            }
            loggedAll = true;
        });
        const bool returned = waitFor([&] { return loggedAll.load(); });
        // A pipe takes 64 KiB: the rest of the blocks must still be queued.
        const size_t queued = LogPointInspector::queuedBlocks(logger);
        reader.start();  // unblocks the writer in any case
        caller.join();
        EXPECT_TRUE(returned) << "logData waited for the blocked writer";
        EXPECT_GE(queued, kBlocks - 65536 / kBlockSize - 1);
    }
    EXPECT_EQ(reader.finish(), logged);
    // A pipe can't seek; that is logged and writing goes on.
    EXPECT_EQ(countLogged(kTag, "error finding end of file (Illegal seek)", ANDROID_LOG_ERROR), 1);
}

TEST_F(WriterTest, ClosingWritesEveryQueuedBlock) {
    const std::string fifo = file("slow.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string logged;
    PipeReader reader(fifo);
    {
        LogPoint logger;
        logger.setFile(fifo.c_str());
        for (unsigned i = 0; i < 200; ++i) {
            const std::string block = patternBytes(700 + i, i);
            logger.logData(block.data(), static_cast<unsigned>(block.size()));
            logged += block;
        }
        ASSERT_GT(LogPointInspector::queuedBlocks(logger), 0u);
        reader.start();
        // Destroyed with blocks queued.
    }
    EXPECT_EQ(reader.finish(), logged);
}

TEST_F(WriterTest, WaveHeaderIsWrittenEvenWhereTheFileCannotSeek) {
    // A pipe can't seek: each header step logs both failed seeks and writes the
    // header where the stream stands, with the sizes of an empty file.
    const std::string fifo = file("wave.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string data = patternBytes(100, 8);
    PipeReader reader(fifo);
    reader.start();
    {
        LogPoint logger;
        logger.setFile(fifo.c_str());
        logger.setWaveHeaderInfo(8000, 1);
        logger.logData(data.data(), static_cast<unsigned>(data.size()));
    }
    const std::string contents = reader.finish();
    ASSERT_EQ(contents.size(), 44 + data.size() + 44);
    const std::string header = contents.substr(0, 44);
    EXPECT_EQ(header.substr(0, 4), "RIFF");
    EXPECT_EQ(header.substr(4, 4), std::string("\x24\x00\x00\x00", 4));
    EXPECT_EQ(header.substr(40, 4), std::string("\x00\x00\x00\x00", 4));
    EXPECT_EQ(contents.substr(44, data.size()), data);
    EXPECT_EQ(contents.substr(44 + data.size()), header);
    EXPECT_EQ(loggedTexts(kTag),
              (std::vector<std::string>{
                  "error finding end of file in writeWaveHeader() (Illegal seek)",
                  "error finding beginning of file in writeWaveHeader() (Illegal seek)",
                  "error finding end of file (Illegal seek)",
                  "error finding end of file in writeWaveHeader() (Illegal seek)",
                  "error finding beginning of file in writeWaveHeader() (Illegal seek)",
              }));
}

TEST_F(WriterTest, ClosingAWaveFileWritesEveryQueuedBlockBeforeTheFinalHeader) {
    // The first block waits in the queue while the file can't be opened; the
    // writer that then opens the file is stopped right after a burst of blocks.
    const std::string path = file("late.wav");
    std::string logged = patternBytes(320, 0);
    {
        LogPoint logger;
        logger.setFile(file("no/such/dir/late.wav").c_str());
        logger.setWaveHeaderInfo(16000, 1);
        logger.logData(logged.data(), static_cast<unsigned>(logged.size()));
        ASSERT_TRUE(waitFor([&] { return !LogPointInspector::isRunning(logger); }));
        logger.setFile(path.c_str());
        for (unsigned i = 1; i <= 2000; ++i) {
            const std::string block = patternBytes(320, i);
            logger.logData(block.data(), static_cast<unsigned>(block.size()));
            logged += block;
        }
    }
    const std::string contents = readFile(path);
    ASSERT_EQ(contents.size(), 44 + logged.size());
    const uint32_t dataSize = static_cast<uint8_t>(contents[40]) |
                              static_cast<uint8_t>(contents[41]) << 8 |
                              static_cast<uint8_t>(contents[42]) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(contents[43])) << 24;
    EXPECT_EQ(dataSize, logged.size());
    EXPECT_EQ(contents.substr(44), logged);
}

}  // namespace
}  // namespace jovtest
