// The fake daemon command, run as a separate process, against the library's
// daemon client: it decodes and answers a scripted exchange, applies a
// configured status and drops the connection when told.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/builtin_paths.h"
#include "jov_adspd.h"
#include "support/temp_dir.h"

namespace {

// The three statuses start at 1, which no wait below looks for (they wait for 0 or -5), so a wait
// can't succeed before its callback has run. Nothing resets these globals: another test in the
// same process that waits on them would see what the first exchange left.
std::atomic<int> gMicStatus{1};
std::atomic<int> gKeyValueStatus{1};
std::atomic<int> gAudioLogStatus{1};
std::atomic<int> gDisconnects{0};

// The callbacks are plain function pointers, so the lambdas can't capture and report through the
// globals above. The table starts zeroed, which leaves the callbacks not set here null.
const adspd_callbacks kCallbacks = [] {
    adspd_callbacks t{};
    t.mic_test_cb = [](int status) { gMicStatus.store(status); };
    t.key_value_cb = [](int status, int32_t, int32_t) { gKeyValueStatus.store(status); };
    t.audio_log_ctrl_cb = [](int status) { gAudioLogStatus.store(status); };
    t.disconnect_cb = [] { gDisconnects.fetch_add(1); };
    return t;
}();

// Checks up to 500 times with 10 ms between, so a condition that stays false costs about five
// seconds, while one that holds returns at once.
bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// The tool as a child process whose standard output is collected.
class ToolProcess {
public:
    // args[0] must be the path of the tool, as execv doesn't search PATH.
    explicit ToolProcess(const std::vector<std::string>& args) {
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        mPid = fork();
        if (mPid == 0) {
            dup2(out[1], STDOUT_FILENO);
            const int devnull = open("/dev/null", O_RDONLY);
            dup2(devnull, STDIN_FILENO);
            close(out[0]);
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv failed. _exit skips the exit handlers and the stdio buffers
            // that the child copied from the test process.
            _exit(127);
        }
        // With the test's copy of the write end closed, a read can report end of file once the
        // tool is gone.
        close(out[1]);
        mOut = out[0];
        // Lets output() return with what is there instead of blocking while the tool is silent.
        fcntl(mOut, F_SETFL, O_NONBLOCK);
    }
    // Waits after the signal, so the tool is reaped and has ended before a TempDir declared ahead
    // of it is destroyed.
    ~ToolProcess() {
        kill(mPid, SIGTERM);
        int status = 0;
        waitpid(mPid, &status, 0);
        close(mOut);
    }
    // Everything printed so far.
    const std::string& output() {
        char buf[4096];
        ssize_t n;
        while ((n = read(mOut, buf, sizeof(buf))) > 0) mText.append(buf, static_cast<size_t>(n));
        return mText;
    }
    // Searches everything collected since the start, so a line that an earlier call already read
    // from the pipe is still found.
    bool printed(const std::string& text) {
        return eventually([&] { return output().find(text) != std::string::npos; });
    }

private:
    pid_t mPid = -1;
    int mOut = -1;
    std::string mText;
};

TEST(FakeAdspdTool, DecodesAndAnswersAScriptedExchange) {
    jovtest::TempDir dir;
    const std::string socket = dir.file("adspdsock");
    // Command 4 (MIC_TEST) is answered with status 7, and the fourth request ends the connection:
    // KEY_VALUE, MIC_TEST, PREPARE, AUDIO_LOG_CTRL.
    ToolProcess tool({JOV_FAKE_ADSPD_TOOL, socket, "--status", "4=7", "--drop-after", "4"});
    // Connecting before this line appears could find no socket yet.
    ASSERT_TRUE(tool.printed("listening on " + socket));
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kAdspdSocket, socket.c_str());
    ASSERT_EQ(adspd_connect_ver(ADSPD_LIB_VERSION, &kCallbacks), 0);

    EXPECT_EQ(adspd_key_value(2, 1), 0);
    EXPECT_TRUE(eventually([] { return gKeyValueStatus.load() == 0; }));
    // 258 is 0x0102, sent as 01 02: two different bytes, so a swapped byte order would show in the
    // printed line.
    EXPECT_EQ(adspd_mic_test(258), 0);
    EXPECT_TRUE(eventually([] { return gMicStatus.load() == -5; }));  // configured status 7
    EXPECT_EQ(adspd_audio_log_ctrl(5), 0);  // command 8, then the deferred command 7
    EXPECT_TRUE(eventually([] { return gAudioLogStatus.load() == 0; }));

    EXPECT_TRUE(tool.printed(
        "conn 1: KEY_VALUE (0x000F) len 8: 00 00 00 02 00 00 00 01 key=2 value=1 -> status 0"));
    EXPECT_TRUE(tool.printed("conn 1: MIC_TEST (0x0004) len 2: 01 02 value=258 -> status 7"));
    EXPECT_TRUE(
        tool.printed("conn 1: PREPARE (0x0008) len 4: 00 1E 84 80 value=2000000 -> status 0"));
    EXPECT_TRUE(tool.printed("conn 1: AUDIO_LOG_CTRL (0x0007) len 2: 00 05 value=5 -> status 0"));
    // The fourth request made it hang up.
    EXPECT_TRUE(tool.printed("dropped the connection"));
    EXPECT_TRUE(eventually([] { return gDisconnects.load() == 1; }));
    adspd_disconnect();
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kAdspdSocket, nullptr);
}

// --stuck connect: the tool's listen queue is full, so the client's connect
// fails (after its time-out) instead of completing.
TEST(FakeAdspdTool, StuckAtConnectTakesNoConnection) {
    jovtest::TempDir dir;
    const std::string socket = dir.file("adspdsock");
    ToolProcess tool({JOV_FAKE_ADSPD_TOOL, socket, "--stuck", "connect"});
    ASSERT_TRUE(tool.printed("accepts nothing\n"));
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kAdspdSocket, socket.c_str());
    EXPECT_EQ(adspd_connect_ver(ADSPD_LIB_VERSION, &kCallbacks), -1);
    // EAGAIN tells a full listen queue from a socket nobody listens on, which would give
    // ECONNREFUSED.
    EXPECT_EQ(errno, EAGAIN);
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kAdspdSocket, nullptr);
}

// system() returns only when the tool has ended, so a tool that accepted these arguments and went
// on to listen would hold the test up.
TEST(FakeAdspdTool, RefusesBadArguments) {
    const std::string command =
        std::string(JOV_FAKE_ADSPD_TOOL) + " /tmp/x --status nonsense 2>/dev/null";
    const int status = system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const int stuckStatus =
        system((std::string(JOV_FAKE_ADSPD_TOOL) + " /tmp/x --stuck nowhere 2>/dev/null").c_str());
    EXPECT_TRUE(WIFEXITED(stuckStatus));
    EXPECT_EQ(WEXITSTATUS(stuckStatus), 2);
}

}  // namespace
