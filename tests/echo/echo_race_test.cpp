// The daemon's disconnect callback, on the client's receive thread, against
// calls on an audio thread: it never waits for them, and no stream is used or
// closed twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <thread>

#include "echo/echo_fixture.h"
#include "echo/echo_state.h"
#include "jov_echo_control.h"

namespace jovtest {
namespace {

class EchoRace : public EchoTest {};

TEST_F(EchoRace, DisconnectDuringACallIsDeferredToItsEnd) {
    addCard(48000);
    startDaemon();
    set_echo_control(2, 1);
    ASSERT_EQ(tinyalsa_test::openPcmCount(), 2);
    {
        jov::echo::EchoCall call;  // an audio thread's call in progress
        auto callback = std::async(std::launch::async, [] { dsp_disconnect_cb(); });
        ASSERT_EQ(callback.wait_for(std::chrono::seconds(5)), std::future_status::ready)
            << "the disconnect callback waited for the audio thread";
        EXPECT_EQ(tinyalsa_test::openPcmCount(), 2);  // untouched while the call runs
        EXPECT_FALSE(jov::echo::gAdspdConnected.load());
    }
    EXPECT_EQ(tinyalsa_test::openPcmCount(), 0);  // torn down as the call ended
    EXPECT_EQ(tinyalsa_test::controlValues(0, kMicBias), (std::vector<int>{0}));
    EXPECT_EQ(tinyalsa_test::controlValues(0, kRateInform), (std::vector<int>{0}));
}

TEST_F(EchoRace, DisconnectsWhileAnAudioThreadSwitchesRoutes) {
    addCard(48000);
    startDaemon();
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::mt19937 rng(3);
        const int routes[] = {2, 2, 6, 1, 4};
        while (!stop.load()) {
            set_echo_control(routes[rng() % 5], static_cast<int>(rng() % 3 != 0));
            if (rng() % 4 == 0) pause_dsp();
        }
    });
    // At least 2 s and at least 6 drops (a loaded machine reconnects slowly),
    // at most 20 s.
    const auto start = std::chrono::steady_clock::now();
    int hangUps = 0;
    for (;;) {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed >= std::chrono::seconds(20) ||
            (elapsed >= std::chrono::seconds(2) && hangUps > 5)) {
            break;
        }
        usleep(20000);
        if (mDaemon->clientConnected()) {
            mDaemon->hangUp();
            ++hangUps;
        }
    }
    stop.store(true);
    audio.join();
    EXPECT_GT(hangUps, 5);
    EXPECT_GT(jov::echo::gAdspdDisconnectCount.load(), 0u);

    set_echo_control(2, 0);
    EXPECT_EQ(tinyalsa_test::openPcmCount(), 0);
    EXPECT_EQ(tinyalsa_test::controlValues(0, kMicBias), (std::vector<int>{0}));
}

TEST_F(EchoRace, CallRightAfterTheDisconnectCallbackStillReachesTheDsp) {
    addCard(48000);
    startDaemon();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(check_adspd_ok(), 1);
        ASSERT_TRUE(mDaemon->waitForConnections(round + 1));  // so that hangUp finds it
        const uint32_t before = jov::echo::gAdspdDisconnectCount.load();
        std::atomic<int> result{-1};
        std::thread audio([&] {
            // As soon as the callback has marked the link down, before the
            // client closed the socket.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while ((jov::echo::gAdspdDisconnectCount.load() == before ||
                    jov::echo::gAdspdConnected.load()) &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::yield();
            }
            result.store(send_ec_dsp(1));
        });
        mDaemon->hangUp();
        audio.join();
        EXPECT_EQ(result.load(), 1);
    }
    EXPECT_EQ(jov::echo::gAdspdErrorCount.load(), 0u);
}

}  // namespace
}  // namespace jovtest
