// A report already under way from a listener that has just been
// disabled must not steer the ramp (and the listener) of the next period.
#include <atomic>
#include <chrono>
#include <thread>

#include "common/pacing.h"
#include "sensor_sim/simulated_sensor.h"
#include "speaker/ramp_fixture.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

// Holds back reports with `delayFlags` for a while before handling them: the
// time a report spends blocked on mLock while the audio module's threads turn
// the speaker off and on again.
class SlowReportHelper : public TestHelper {
public:
    std::atomic<int> delayFlags{-1};
    std::atomic<bool> reportHeld{false};
    std::atomic<bool> reportDone{false};
    void onProximityCallback(int flags) override {
        if (flags == delayFlags.load()) {
            reportHeld = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        JovSpeakerHelper::onProximityCallback(flags);
        if (flags == delayFlags.load()) reportDone = true;
    }
};

class StaleReport : public RampTest {
protected:
    SlowReportHelper& makeSlow() {
        auto* h = new SlowReportHelper();
        mHelper.reset(h);
        EXPECT_EQ(mHelper->mRampType, RAMP_HW_GAIN);
        return *h;
    }
    bool sensorEnabled() {
        return helper().get(&TestHelper::mSensorState) == JovSpeakerHelper::SENSOR_ENABLED;
    }
};

TEST_F(StaleReport, AllClearOfTheOldListenerDoesNotReleaseTheNewRamp) {
    jov::setPaceDivisorForTest(50);
    SlowReportHelper& h = makeSlow();
    h.delayFlags = PROXIMITY_FAR | PROXIMITY_ALL_CLEAR;
    earpieceUse(10.0, 12.0);
    setClock(14);
    h.speakerOn(15, JovSpeakerHelper::MUSIC);  // ramp A, listener L1
    ASSERT_TRUE(sensor_sim::waitForProximityEnabled(std::chrono::seconds(10)));
    ASSERT_EQ(sensor_sim::deliverEvents({sensor_sim::proximityEvent(100.0f)}), 1);
    ASSERT_TRUE(waitUntil([&h] { return h.reportHeld.load(); }));
    // L1's all-clear is on its way. The speaker goes off and on again.
    h.speakerOff();
    h.speakerOn(15, JovSpeakerHelper::MUSIC);  // ramp B, listener L2
    ASSERT_TRUE(sensorEnabled());
    JshSensorListener* l2 = h.get(&TestHelper::mSensorListener);
    ASSERT_NE(l2, nullptr);
    // L1's report lands now.
    ASSERT_TRUE(waitUntil([&h] { return h.reportDone.load(); }));
    sleepMs(200);
    EXPECT_TRUE(sensorEnabled()) << "stale all-clear disabled the new listener";
    EXPECT_EQ(h.get(&TestHelper::mSensorListener), l2);
    EXPECT_EQ(countLogged(kTag, "Safety Ramp Complete at step 12"), 0)
        << "ramp B released past the hold step on a stale report";
    EXPECT_TRUE(h.get(&TestHelper::mRampActive));
}

TEST_F(StaleReport, FarFirstReportOfTheOldListenerDoesNotCancelTheNewRingtoneRamp) {
    jov::setPaceDivisorForTest(50);
    SlowReportHelper& h = makeSlow();
    h.delayFlags = PROXIMITY_FAR | PROXIMITY_FIRST_STATE;
    setClock(100);
    h.speakerOn(15, JovSpeakerHelper::RINGTONE);  // ringtone ramp A, L1
    ASSERT_TRUE(sensor_sim::waitForProximityEnabled(std::chrono::seconds(10)));
    ASSERT_EQ(sensor_sim::deliverEvents({sensor_sim::proximityEvent(100.0f)}), 1);
    ASSERT_TRUE(waitUntil([&h] { return h.reportHeld.load(); }));
    h.speakerOff();
    h.speakerOn(15, JovSpeakerHelper::RINGTONE);  // ringtone ramp B, L2
    ASSERT_TRUE(h.get(&TestHelper::mRampActive));
    ASSERT_TRUE(waitUntil([&h] { return h.reportDone.load(); }));
    EXPECT_TRUE(h.get(&TestHelper::mRampActive)) << "stale far report cancelled ramp B";
    EXPECT_NE(trace().back(), 0) << "full level at once on a stale report";
}

}  // namespace
}  // namespace jovtest
