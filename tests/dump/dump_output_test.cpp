// The dumps' output: every part in the library's dump, the whole text through
// a pipe that takes it in small pieces while signals interrupt the writes, a
// failed write as the result, and the lists of live instances.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/dump_writer.h"
#include "dump/dump_capture.h"
#include "fifo/fifo_counters.h"
#include "jov_dump.h"

namespace jovtest {
namespace {

TEST(DumpOutput, TheLibraryDumpHasEveryPartInOrder) {
    AudioFifo* fifo = audiofifo_init();
    LogPoint* logger = logpoint_init();
    const Captured captured = captureDump(jovaudioutils_dump);
    EXPECT_EQ(captured.result, 0);
    size_t at = 0;
    for (const char* heading : {"AudioFifos:\n", "AudioFifo ", "LogPoints:\n", "LogPoint ",
                                "JovSpeakerHelper:\n", "adspd client:\n", "echo reference:\n"}) {
        const size_t found = captured.text.find(heading, at);
        ASSERT_NE(found, std::string::npos) << heading << " after " << at << " in\n"
                                            << captured.text;
        at = found;
    }
    logpoint_close(logger);
    audiofifo_close(fifo);
}

TEST(DumpOutput, NullObjectsWriteNothing) {
    for (const Captured& captured :
         {captureDump([](int fd) { return audiofifo_dump(nullptr, fd); }),
          captureDump([](int fd) { return logpoint_dump(nullptr, fd); })}) {
        EXPECT_EQ(captured.result, 0);
        EXPECT_EQ(captured.text, "");
    }
}

TEST(DumpOutput, AFailedWriteIsTheResult) {
    const int readOnly = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    EXPECT_EQ(jovaudioutils_dump(readOnly), -EBADF);
    EXPECT_EQ(jsh_dump(readOnly), -EBADF);
    close(readOnly);
}

std::atomic<int> gInterruptions{0};
void countInterruption(int) { gInterruptions.fetch_add(1); }

// A pipe of one page, read a page at a time while the writing thread is
// signalled after every read (a handler without SA_RESTART, so its blocked
// write returns early): the whole text arrives, in order.
TEST(DumpOutput, ShortAndInterruptedWritesAreContinued) {
    struct sigaction action = {};
    struct sigaction previous = {};
    action.sa_handler = countInterruption;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    const long page = sysconf(_SC_PAGESIZE);
    fcntl(pipeFds[1], F_SETPIPE_SZ, static_cast<int>(page));

    jov::DumpWriter out;
    out.heading("numbers");
    for (unsigned i = 0; i < 20000; ++i) out.field("n", static_cast<uint64_t>(i));
    const std::string expected = out.text();

    std::atomic<bool> writing{true};
    int result = 1;
    pthread_t writer = pthread_t();
    std::thread thread([&] {
        writer = pthread_self();
        result = out.flushTo(pipeFds[1]);
        writing.store(false);
        close(pipeFds[1]);
    });
    std::string received;
    std::vector<char> chunk(static_cast<size_t>(page));
    ssize_t n;
    while ((n = read(pipeFds[0], chunk.data(), chunk.size())) != 0) {
        if (n < 0) {
            ASSERT_EQ(errno, EINTR);
            continue;
        }
        received.append(chunk.data(), static_cast<size_t>(n));
        if (writing.load() && writer != pthread_t()) pthread_kill(writer, SIGUSR1);
    }
    thread.join();
    close(pipeFds[0]);
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
    EXPECT_GT(gInterruptions.load(), 0);
}

// More FIFOs than the table counts: the list says how many live FIFOs it
// can't show, the uncounted one's own dump has its state without counters,
// and a FIFO made once slots are free again is counted.
TEST(DumpOutput, FifosBeyondTheTableAreTalliedNotCounted) {
    std::vector<AudioFifo*> fifos;
    for (size_t i = 0; i <= jov::fifo::kCountedFifos; ++i) fifos.push_back(audiofifo_init());
    AudioFifo* uncounted = nullptr;
    for (AudioFifo* fifo : fifos) {
        if (jov::fifo::fifoTable().find(fifo) == nullptr) uncounted = fifo;
    }
    ASSERT_NE(uncounted, nullptr);
    const Captured list = captureDump(audiofifo_dump_all);
    EXPECT_NE(list.text.find(fieldLine("not listed", "1 (more than are counted)")),
              std::string::npos)
        << list.text;
    const Captured own = captureDump([uncounted](int fd) { return audiofifo_dump(uncounted, fd); });
    EXPECT_NE(own.text.find(fieldLine("queued samples", "0")), std::string::npos) << own.text;
    EXPECT_NE(own.text.find(fieldLine("counters", "none (more live FIFOs than are counted)")),
              std::string::npos)
        << own.text;
    for (AudioFifo* fifo : fifos) audiofifo_close(fifo);
    EXPECT_EQ(jov::fifo::fifoTable().uncounted(), 0u);
    AudioFifo* later = audiofifo_init();
    EXPECT_NE(jov::fifo::fifoTable().find(later), nullptr);
    audiofifo_close(later);
}

}  // namespace
}  // namespace jovtest
