// The listener at its real one-second poll, as shipped.
#include "listener_fixture.h"

namespace jovtest {
namespace {

class RealPaceTest : public ListenerTest {
protected:
    void SetUp() override {
        ListenerTest::SetUp();
        jov::setPaceDivisorForTest(1);
    }

    std::chrono::milliseconds betweenReports(size_t a, size_t b) {
        const std::vector<RecordingCallback::Report> reports = callback_.reports();
        return std::chrono::duration_cast<std::chrono::milliseconds>(reports.at(b).at -
                                                                     reports.at(a).at);
    }
};

TEST_F(RealPaceTest, PollIsOneSecond) { EXPECT_EQ(1000, pollMs()); }

// Ten quiet seconds counted, the all-clear with the eleventh.
TEST_F(RealPaceTest, NearClearsAfterTenQuietSeconds) {
    startListener(10);
    deliver({sensor_sim::proximityEvent(3.0f)});
    ASSERT_TRUE(callback_.waitForReports(2, std::chrono::seconds(30)));
    EXPECT_EQ((std::vector<int>{5, 9}), callback_.flags());
    EXPECT_GE(betweenReports(0, 1).count(), 11 * 1000 - 11);
    EXPECT_TRUE(waitForListenerGone());
}

TEST_F(RealPaceTest, FarClearsAfterOneQuietSecond) {
    startListener(10);
    deliver({sensor_sim::proximityEvent(100.0f)});
    ASSERT_TRUE(callback_.waitForReports(2, kWaitLimit));
    EXPECT_EQ((std::vector<int>{6, 10}), callback_.flags());
    EXPECT_GE(betweenReports(0, 1).count(), 1000 - 1);
    EXPECT_TRUE(waitForListenerGone());
}

// A disabled listener reports nothing more, even where its next quiet poll
// would have given an all-clear (idle limit 0), and is gone after that poll.
TEST_F(RealPaceTest, DisabledListenerEndsSilentlyWithinAboutOnePoll) {
    JshSensorListener* listener = startListener(0);
    // The report shows the thread in its loop, a second before its next
    // quiet poll ends.
    deliver({sensor_sim::proximityEvent(3.0f)});
    ASSERT_TRUE(callback_.waitForReports(1, kWaitLimit));
    listener->disableSensor();
    const auto disabledAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitForListenerGone());
    EXPECT_LT(std::chrono::steady_clock::now() - disabledAt, std::chrono::seconds(5));
    EXPECT_EQ((std::vector<int>{5}), callback_.flags());
    EXPECT_FALSE(loggedContaining(kProximityTag, "proximity callback triggered"));
}

}  // namespace
}  // namespace jovtest
