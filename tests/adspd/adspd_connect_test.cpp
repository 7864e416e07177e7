// Connecting, disconnecting, the daemon hanging up, and the receive thread's
// life.
#include <android/log.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "adspd/adspd_internal.h"
#include "adspd/adspd_state.h"
#include "adspd/adspd_test_support.h"
#include "common/builtin_paths.h"
#include "common/normal_thread.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

using jovfake::encodeResponse;

// Counts the entries of /proc/self/fd, which include "." and ".." and the descriptor that opendir
// itself holds. These extras are the same in each call, so only the comparison of two results
// means anything. A failed opendir gives -1.
int openDescriptors() {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
    return count;
}

using AdspdConnectTest = AdspdTest;

TEST_F(AdspdConnectTest, ConnectsAndStartsTheReceiveThread) {
    connectClient();
    EXPECT_TRUE(jov::gRecvStarted.load());
    EXPECT_GE(jov::gAdspdSocket.load(), 0);
    EXPECT_TRUE(mFake->clientConnected());
}

TEST_F(AdspdConnectTest, AnotherVersionIsRefusedWithMinus111AndLogged) {
    // The library accepts version 2 only, and the refusal comes before the daemon is contacted,
    // which the connection count of 0 at the end confirms.
    EXPECT_EQ(-111, adspd_connect_ver(1, &kRecordingCallbacks));
    EXPECT_EQ(1, countLogged("ADSPD_LIB", "Library version (2) does not match client version (1).",
                             ANDROID_LOG_ERROR));
    EXPECT_EQ(-111, adspd_connect_ver(3, nullptr)) << "the version is tested first";
    EXPECT_EQ(0, mFake->connections());
}

TEST_F(AdspdConnectTest, NoTableOrNoDisconnectCallbackGivesMinus22AndCreatesNothing) {
    // A copy of the full table with one member cleared, so that the missing disconnect_cb is the
    // only thing that can cause the second -22.
    adspd_callbacks noDisconnect = kRecordingCallbacks;
    noDisconnect.disconnect_cb = nullptr;
    const int descriptors = openDescriptors();
    EXPECT_EQ(-22, adspd_connect_ver(2, nullptr));
    EXPECT_EQ(-22, adspd_connect_ver(2, &noDisconnect));
    EXPECT_EQ(descriptors, openDescriptors());
    EXPECT_EQ(0, mFake->connections());
    EXPECT_EQ(-1, jov::gAdspdSocket.load());
    EXPECT_TRUE(loggedTexts("ADSPD_LIB").empty());
}

TEST_F(AdspdConnectTest, ATableWithOnlyDisconnectCallbackIsEnough) {
    connectClient(&kDisconnectOnlyCallbacks);
    // The connection is up here, so -22 means that the table has no member to take the answer, not
    // that the client is disconnected.
    EXPECT_EQ(-22, adspd_mic_test(1));
}

TEST_F(AdspdConnectTest, ASecondConnectWhileConnectedGivesMinus106) {
    connectClient();
    EXPECT_EQ(-106, adspd_connect_ver(2, &kRecordingCallbacks));
    EXPECT_EQ(1, mFake->connections());
}

TEST_F(AdspdConnectTest, AReceiveThreadThatCannotStartFailsTheConnectAndClosesIt) {
    const int descriptors = openDescriptors();
    // Makes one thread start fail. The socket is already connected by then, so connect has to undo
    // that step itself. The count goes back to 0 right after the call, or it could still affect
    // the connect at the end.
    jov::failThreadStartsForTest(1);
    EXPECT_EQ(-EAGAIN, adspd_connect_ver(2, &kRecordingCallbacks));
    jov::failThreadStartsForTest(0);
    EXPECT_EQ(1, countLogged("ADSPD_LIB",
                             "Unable to start the receive thread (Resource temporarily "
                             "unavailable); closing the connection",
                             ANDROID_LOG_ERROR));
    EXPECT_EQ(-1, jov::gAdspdSocket.load());
    // The fake, on its own thread, accepts the connection and then sees it
    // closed; the descriptors are counted once it holds none.
    ASSERT_TRUE(mFake->waitForConnections(1));
    ASSERT_TRUE(mFake->waitForClientGone());
    EXPECT_EQ(descriptors, openDescriptors()) << "the socket is closed again";
    EXPECT_EQ(-22, adspd_mic_test(1)) << "no request goes out on a deaf connection";

    connectClient();  // the next attempt connects as usual
    EXPECT_TRUE(jov::gRecvStarted.load());
}

TEST_F(AdspdConnectTest, WithoutADaemonConnectReturnsMinus1AndStaysDisconnected) {
    // Nothing exists at this path at first, so connecting fails on the missing name.
    const std::string nobody = mDir.file("nobody-listens");
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kAdspdSocket, nobody.c_str());
    const int descriptors = openDescriptors();
    EXPECT_EQ(-1, adspd_connect_ver(2, &kRecordingCallbacks));
    EXPECT_EQ(descriptors, openDescriptors()) << "the socket is closed again";
    EXPECT_EQ(-1, jov::gAdspdSocket.load());
    EXPECT_EQ(-22, adspd_mic_test(1));
    EXPECT_FALSE(jov::gRecvStarted.load());

    // Now a regular file is in the way, so connecting fails for a different reason. The result is
    // the same -1, and the descriptor must be released on this path too.
    writeFile(nobody, "not a socket");
    EXPECT_EQ(-1, adspd_connect_ver(2, &kRecordingCallbacks));
    EXPECT_EQ(descriptors, openDescriptors());
}

TEST_F(AdspdConnectTest, DisconnectJoinsTheReceiveThreadAndClosesTheSocket) {
    connectClient();
    adspd_disconnect();
    EXPECT_FALSE(jov::gRecvStarted.load());
    // The stop request is cleared again by the time disconnect returns, so it can't carry over to
    // the receive thread of a later connection.
    EXPECT_FALSE(jov::gRecvStop.load());
    EXPECT_EQ(-1, jov::gAdspdSocket.load());
    EXPECT_EQ(nullptr, jov::gAdspdCallbacks.load());
    // The fake notices the close on its own thread, so the test waits for it instead of checking
    // once.
    EXPECT_TRUE(mFake->waitForClientGone());
    EXPECT_EQ(-22, adspd_mic_test(1));
    EXPECT_TRUE(CallbackLog::texts().empty()) << "no disconnect_cb for the owner's disconnect";
}

TEST_F(AdspdConnectTest, DisconnectWaitsForACallbackThatIsRunning) {
    connectClient();
    std::atomic<bool> inCallback{false};
    std::atomic<bool> release{false};
    // Response 4 leads to mic_test_cb, so this hook runs on the receive thread and holds it there
    // until release is set. It uses the test's locals by reference, so the callback has to be over
    // before the test returns.
    CallbackLog::setHook([&](const std::string&) {
        inCallback = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ASSERT_TRUE(mFake->send(encodeResponse(4, 0)));
    ASSERT_TRUE(eventually([&] { return inCallback.load(); }));

    std::atomic<bool> returned{false};
    std::thread owner([&] {
        adspd_disconnect();
        returned = true;
    });
    // If disconnect did not wait for the callback, 50 ms would give it ample time to return and
    // set the flag.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned.load()) << "disconnect returned while the receive thread was busy";
    // Has to come before the join: the owner waits in disconnect for the callback, and the
    // callback waits for release.
    release = true;
    owner.join();
    EXPECT_TRUE(returned.load());
    EXPECT_FALSE(jov::gRecvStarted.load());
}

TEST_F(AdspdConnectTest, TheSocketIsClosedOnExec) {
    // A helper program the audio process starts must not inherit it.
    connectClient();
    const int flags = fcntl(jov::gAdspdSocket.load(), F_GETFD);
    // fcntl gives -1 on failure, and -1 has every bit set, so without this check the flag test
    // below would pass on an invalid descriptor.
    ASSERT_GE(flags, 0);
    EXPECT_NE(0, flags & FD_CLOEXEC);
}

TEST_F(AdspdConnectTest, DisconnectWhileDisconnectedDoesNothing) {
    // The first pair of calls runs before any connection exists; the second pair below covers the
    // repeat after a real disconnect.
    adspd_disconnect();
    adspd_disconnect();
    EXPECT_EQ(-1, jov::gAdspdSocket.load());
    connectClient();
    adspd_disconnect();
    adspd_disconnect();
    EXPECT_EQ(-1, jov::gAdspdSocket.load());
}

TEST_F(AdspdConnectTest, WhenTheDaemonHangsUpDisconnectCallbackRunsOnceOnTheReceiveThread) {
    connectClient();
    // Taken while the connection is still up, to compare later with the thread that the recorded
    // call ran on.
    const pthread_t receiveThread = jov::receiveThreadHandle();
    mFake->hangUp();
    ASSERT_TRUE(CallbackLog::waitForCalls(1));
    ASSERT_TRUE(waitUntilDisconnected());
    // The receive thread clears its flag on its own schedule after the hang-up, so the flag is
    // polled.
    EXPECT_TRUE(eventually([] { return !jov::gRecvStarted.load(); }));
    const std::vector<CallbackCall> calls = CallbackLog::calls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("disconnect_cb()", calls[0].text);
    EXPECT_TRUE(pthread_equal(receiveThread, calls[0].thread));
    EXPECT_EQ(nullptr, jov::gAdspdCallbacks.load());
    EXPECT_EQ(-22, adspd_mic_test(1));
    EXPECT_EQ(-22, adspd_audio_log_ctrl(1));
    adspd_disconnect();  // nothing left to do
    EXPECT_EQ(1u, CallbackLog::calls().size());
}

TEST_F(AdspdConnectTest, ConnectFromDisconnectCallbackGivesMinus106) {
    connectClient();
    std::atomic<int> result{0};
    CallbackLog::setHook([&](const std::string& text) {
        // The client still counts as connected while disconnect_cb runs, so a connect from inside
        // it gets the same -106 as a second connect. A new connection has to wait until the
        // callback has returned.
        if (text == "disconnect_cb()") result = adspd_connect_ver(2, &kRecordingCallbacks);
    });
    mFake->hangUp();
    ASSERT_TRUE(CallbackLog::waitForCalls(1));
    ASSERT_TRUE(waitUntilDisconnected());
    EXPECT_EQ(-106, result.load());
}

TEST_F(AdspdConnectTest, ReconnectsAfterEachHangUp) {
    // Every ended receive thread is reclaimed before the next one starts (a
    // thread sanitizer build reports any that is not).
    for (int round = 1; round <= 5; ++round) {
        connectClient();
        // Sent before the hang-up, so the client must deliver it before disconnect_cb. The round
        // number is the key, which ties the call to its connection.
        ASSERT_TRUE(mFake->send(encodeResponse(15, 0, jovfake::be32(round) + jovfake::be32(0))));
        mFake->hangUp();
        ASSERT_TRUE(waitUntilDisconnected()) << "round " << round;
    }
    const std::vector<std::string> texts = CallbackLog::texts();
    // Each of the five rounds adds two calls, so round 3, for example, is found at indexes 4 and
    // 5.
    ASSERT_EQ(10u, texts.size());
    for (int round = 1; round <= 5; ++round) {
        EXPECT_EQ("key_value_cb(0," + std::to_string(round) + ",0)", texts[2 * (round - 1)]);
        EXPECT_EQ("disconnect_cb()", texts[2 * (round - 1) + 1]);
    }
    // After a hang-up the owner's own disconnect ends the next connection.
    connectClient();
    adspd_disconnect();
    // Five connections from the rounds and one from the final connect.
    EXPECT_EQ(6, mFake->connections());
}

TEST_F(AdspdConnectTest, ConnectAndDisconnectBackToBack) {
    // The stop request may reach the receive thread before it has installed
    // its SIGINT handler; it must wait for it, not end the process.
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(0, adspd_connect_ver(2, &kRecordingCallbacks));
        adspd_disconnect();
        // Needs no polling, because disconnect returns only after joining the receive thread.
        ASSERT_FALSE(jov::gRecvStarted.load());
    }
}

TEST_F(AdspdConnectTest, TheSigintHandlerIsProcessWideAndRestartsNothing) {
    connectClient();
    struct sigaction action;
    // With a null new action, sigaction only reports the current one and changes nothing.
    ASSERT_EQ(0, sigaction(SIGINT, nullptr, &action));
    EXPECT_NE(SIG_DFL, action.sa_handler);
    EXPECT_NE(SIG_IGN, action.sa_handler);
    // Without SA_RESTART, a system call that the signal interrupts can fail with EINTR instead of
    // resuming, which lets a blocked thread notice a stop request.
    EXPECT_EQ(0, action.sa_flags & SA_RESTART);
    adspd_disconnect();
    ASSERT_EQ(0, sigaction(SIGINT, nullptr, &action));
    EXPECT_NE(SIG_DFL, action.sa_handler) << "it stays installed";
}

}  // namespace
}  // namespace jovtest
