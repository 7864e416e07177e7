// Signals and the receive thread: the process-wide SIGINT handler, stop
// requests, and other signals, which the receive thread waits through.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <atomic>
#include <thread>

#include "adspd/adspd_internal.h"
#include "adspd/adspd_state.h"
#include "adspd/adspd_test_support.h"

namespace jovtest {
namespace {

using jovfake::encodeResponse;

// A thread with nothing to do but receive signals. It spins on yield rather
// than sleeping: the thread sanitizer's runtime now and then loses a signal
// sent to a thread blocked in nanosleep or poll.
class IdleThread {
public:
    IdleThread()
        : mThread([this] {
              mRunning = true;
              while (!mStop) std::this_thread::yield();
          }) {
        while (!mRunning) std::this_thread::yield();
    }
    ~IdleThread() {
        mStop = true;
        mThread.join();
    }
    pthread_t handle() { return mThread.native_handle(); }

private:
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

using AdspdSignalTest = AdspdTest;

TEST_F(AdspdSignalTest, ASigintAnywhereInTheProcessEndsTheReceiveThreadAfterTheNextMessage) {
    connectClient();
    IdleThread other;
    ASSERT_EQ(0, pthread_kill(other.handle(), SIGINT));
    ASSERT_TRUE(eventually([] { return jov::gRecvStop.load(); }));

    // The thread tests the flag between messages: this one still arrives.
    ASSERT_TRUE(mFake->send(encodeResponse(4, 0)));
    ASSERT_TRUE(CallbackLog::waitForCalls(1));
    ASSERT_TRUE(eventually([] { return !jov::gRecvStarted.load(); }));
    EXPECT_FALSE(jov::gRecvStop.load()) << "cleared on the way out";

    // Deaf: requests still go out, nothing is delivered, not even a hang-up.
    EXPECT_EQ(0, adspd_mic_test(3));
    EXPECT_TRUE(mFake->waitForBytes(6));
    ASSERT_TRUE(mFake->send(encodeResponse(4, 0)));
    mFake->hangUp();
    EXPECT_EQ(std::vector<std::string>{"mic_test_cb(0)"}, CallbackLog::texts());
    EXPECT_GE(jov::gAdspdSocket.load(), 0);
    adspd_disconnect();
    EXPECT_EQ(-1, jov::gAdspdSocket.load());
    EXPECT_EQ(std::vector<std::string>{"mic_test_cb(0)"}, CallbackLog::texts());
}

TEST_F(AdspdSignalTest, ASigintWhileNoReceiveThreadRunsDoesNotStopTheNextOne) {
    connectClient();  // installs the process-wide handler
    adspd_disconnect();
    IdleThread other;
    ASSERT_EQ(0, pthread_kill(other.handle(), SIGINT));
    ASSERT_TRUE(eventually([] { return jov::gRecvStop.load(); }));

    connectClient();
    ASSERT_TRUE(mFake->send(encodeResponse(4, 0)));
    EXPECT_TRUE(CallbackLog::waitForCalls(1)) << "the new receive thread ended at once";
    EXPECT_TRUE(jov::gRecvStarted.load());
    EXPECT_EQ(std::vector<std::string>{"mic_test_cb(0)"}, CallbackLog::texts());
}

TEST_F(AdspdSignalTest, AnotherSignalInterruptingTheWaitIsWaitedThrough) {
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    struct sigaction before;
    ASSERT_EQ(0, sigaction(SIGUSR1, &action, &before));

    connectClient();
    // A signal that lands just before the thread has started to wait is
    // handled without interrupting anything: many, spread over 100 ms, make
    // sure that some interrupt the wait itself.
    const pthread_t receiveThread = jov::receiveThreadHandle();
    for (int i = 0; i < 50; ++i) {
        pthread_kill(receiveThread, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(jov::gRecvStarted.load());
    // Not deaf: answers still arrive, and so does the hang-up.
    ASSERT_TRUE(mFake->send(encodeResponse(4, 0)));
    EXPECT_TRUE(CallbackLog::waitForCalls(1));
    mFake->hangUp();
    EXPECT_TRUE(waitUntilDisconnected());
    EXPECT_EQ((std::vector<std::string>{"mic_test_cb(0)", "disconnect_cb()"}),
              CallbackLog::texts());
    sigaction(SIGUSR1, &before, nullptr);
}

TEST_F(AdspdSignalTest, DisconnectStopsAThreadWaitingInsideAMessage) {
    connectClient();
    ASSERT_TRUE(mFake->send(encodeResponse(15, 0, jovfake::be32(1)).substr(0, 7)));
    // Time for the 7 bytes to arrive, so that the thread waits for the rest
    // of the message (without them it waits for a header: stopped alike).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    adspd_disconnect();
    EXPECT_FALSE(jov::gRecvStarted.load());
    EXPECT_TRUE(CallbackLog::texts().empty()) << "neither the cut message nor a disconnect_cb";
    // The next connection starts clean.
    connectClient();
    ASSERT_TRUE(mFake->send(encodeResponse(4, 0)));
    ASSERT_TRUE(CallbackLog::waitForCalls(1));
    EXPECT_EQ(std::vector<std::string>{"mic_test_cb(0)"}, CallbackLog::texts());
}

}  // namespace
}  // namespace jovtest
