// The ramp steered by the proximity sensor: the simulated sensor behind a real
// JshSensorListener, whose reports hold, release or cancel the ramp.
#include <algorithm>
#include <chrono>
#include <ostream>
#include <vector>

#include "common/pacing.h"
#include "sensor_sim/simulated_sensor.h"
#include "speaker/ramp_fixture.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

constexpr const char* kProximityTag = "JovSpeakerHelperProximity";
// Steps 0 to 6 of music at volume step 15: from 6 units above the table value 26 down to it, one
// unit a step.
const std::vector<int> kHoldPart = {32, 31, 30, 29, 28, 27, 26};
// Steps 7 to 12, which follow once nothing holds the ramp: 5 units a step from 26, the last one
// stopping at 0 instead of going to -4.
const std::vector<int> kReleasePart = {21, 16, 11, 6, 1, 0};

// Starts ramps with the simulated sensor present unless a test removes it, and checks the recorded
// trims against the two parts above. An ordinary ramp needs recent earpiece use; a ringtone ramp
// does without, and the two react differently to a first report.
class RampProximity : public RampTest {
protected:
    // Loudspeaker on at step 15 right after earpiece use: an ordinary ramp.
    void startOrdinaryRamp(JovSpeakerHelper::USECASE_T usecase = JovSpeakerHelper::MUSIC) {
        makeHelper();
        // Has to come before speakerOn: the earpiece goes off at 12 s and the loudspeaker on at 14
        // s, close enough for a ramp.
        earpieceUse(10.0, 12.0);
        setClock(14);
        helper().speakerOn(15, usecase);
    }
    // A ringtone at step 15 with no earpiece use: a ringtone ramp.
    void startRingtoneRamp() {
        makeHelper();
        setClock(100);
        helper().speakerOn(15, JovSpeakerHelper::RINGTONE);
        ASSERT_TRUE(helper().get(&TestHelper::mRingtoneRamp));
    }
    bool sensorEnabled() {
        return helper().get(&TestHelper::mSensorState) == JovSpeakerHelper::SENSOR_ENABLED;
    }
    static void deliver(float distance) {
        // The count must be 1, meaning the event was taken; callers therefore first wait until the
        // sensor is enabled, which the listener does on its own thread.
        ASSERT_EQ(sensor_sim::deliverEvents({sensor_sim::proximityEvent(distance)}), 1);
    }
    // True when the trace is the hold part, then the table value at least
    // `held` more times, then the release part.
    static bool heldThenReleased(const std::vector<int>& t, size_t held) {
        // Must come first: the comparisons below would run outside a shorter trace. With `held` 3
        // the least length is 7 + 3 + 6 = 16.
        if (t.size() < kHoldPart.size() + held + kReleasePart.size()) return false;
        if (!std::equal(kHoldPart.begin(), kHoldPart.end(), t.begin())) return false;
        if (!std::equal(kReleasePart.begin(), kReleasePart.end(), t.end() - kReleasePart.size()))
            return false;
        // Checks what lies between the two parts. In a trace of 16 trims these are indexes 7, 8
        // and 9.
        for (size_t i = kHoldPart.size(); i < t.size() - kReleasePart.size(); ++i) {
            if (t[i] != 26) return false;
        }
        return true;
    }
};

TEST_F(RampProximity, HoldsAtTheTableValueWhileTheSensorIsEnabled) {
    startOrdinaryRamp();  // at the real pace
    EXPECT_TRUE(sensorEnabled());
    EXPECT_EQ(countLogged(kTag, "proximity sensor enabled", kDebug), 1);
    ASSERT_TRUE(sensor_sim::waitForProximityEnabled(std::chrono::seconds(10)));
    // Seven trims reach the table value, so 11 include four more; without the hold the eighth
    // would already be 21.
    ASSERT_TRUE(waitUntil([] { return trace().size() >= 11; }));
    std::vector<int> expected = kHoldPart;
    expected.resize(trace().size(), 26);
    EXPECT_EQ(trace(), expected);
    EXPECT_TRUE(helper().get(&TestHelper::mRampActive));

    helper().speakerOff();
    // Read without waiting: speakerOff itself has written the 0 by the time it returns.
    EXPECT_EQ(trace().back(), 0);
    EXPECT_FALSE(sensorEnabled());
    EXPECT_EQ(helper().get(&TestHelper::mSensorListener), nullptr);
    EXPECT_EQ(countLogged(kTag, "proximity sensor disabled", kDebug), 1);
    // The listener closes its queue on its own thread, some time after it was disabled, hence the
    // wait.
    EXPECT_TRUE(sensor_sim::waitForOpenQueues(0, std::chrono::seconds(10)));
    EXPECT_TRUE(logged("Safety Ramp Cancelled"));
}

TEST_F(RampProximity, VoiceAtStep0CompletesAtStep6WithTheSensorEnabled) {
    makeHelper();
    earpieceUse(10.0, 12.0);
    setClock(14);
    // The table value here is 0, so the trims start at 6 and reach 0 at step 6. With no
    // attenuation left to hold, the ramp completes although no report came, and completing
    // disables the sensor.
    helper().speakerOn(0, JovSpeakerHelper::VOICE);  // at the real pace
    ASSERT_TRUE(logged("Safety Ramp Complete at step 6"));
    ASSERT_TRUE(rampThreadsEnded());
    EXPECT_EQ(trace(), std::vector<int>({6, 5, 4, 3, 2, 1, 0}));
    EXPECT_FALSE(sensorEnabled());
    EXPECT_EQ(countLogged(kTag, "proximity sensor disabled"), 1);
}

struct AllClearCase {
    const char* name;
    // The cases share the value 8, which stands for the all-clear; 9 and 10 add 1 or 2 to it. The
    // release must not depend on that addition.
    int flags;
};

// Lets GoogleTest show the case's name in messages instead of the bytes of the struct.
void PrintTo(const AllClearCase& c, std::ostream* os) { *os << c.name; }

class RampAllClear : public RampProximity, public ::testing::WithParamInterface<AllClearCase> {};

TEST_P(RampAllClear, ReleasesTheHold) {
    jov::setPaceDivisorForTest(50);
    startOrdinaryRamp();
    // Ten trims are the hold part and three held values, which is why the check at the end can ask
    // for 3.
    ASSERT_TRUE(waitUntil([] { return trace().size() >= 10; }));
    // Called directly on the test's thread, without the listener, so the log and the sensor state
    // can be checked right after it returns.
    helper().onProximityCallback(GetParam().flags);
    EXPECT_EQ(countLogged(kTag, "all clear received from proximity sensor", kDebug), 1);
    EXPECT_FALSE(sensorEnabled());
    ASSERT_TRUE(loggedPart("Safety Ramp Complete at step"));
    ASSERT_TRUE(rampThreadsEnded());
    EXPECT_TRUE(heldThenReleased(trace(), 3)) << ::testing::PrintToString(trace());
}

INSTANTIATE_TEST_SUITE_P(Flags, RampAllClear,
                         ::testing::Values(AllClearCase{"Near", 9}, AllClearCase{"Far", 10},
                                           AllClearCase{"Unknown", 8}),
                         [](const ::testing::TestParamInfo<AllClearCase>& param) {
                             // Becomes the end of the test's name, so it has to be unique and free
                             // of spaces.
                             return param.param.name;
                         });

TEST_F(RampProximity, OrdinaryRampIgnoresFirstReports) {
    jov::setPaceDivisorForTest(50);
    startOrdinaryRamp();
    // The eighth trim is the first held one, so the reports arrive during the hold.
    ASSERT_TRUE(waitUntil([] { return trace().size() >= 8; }));
    helper().onProximityCallback(PROXIMITY_FIRST_STATE | PROXIMITY_NEAR);
    helper().onProximityCallback(PROXIMITY_FIRST_STATE | PROXIMITY_FAR);
    EXPECT_TRUE(sensorEnabled());
    EXPECT_TRUE(helper().get(&TestHelper::mRampActive));
    EXPECT_FALSE(loggedContaining(kTag, "near object"));
    EXPECT_FALSE(loggedContaining(kTag, "no near object"));
    const size_t before = trace().size();
    // Gives a wrong release time to show: four further steps would have brought the trim down from
    // 26 to 6.
    ASSERT_TRUE(waitUntil([before] { return trace().size() >= before + 4; }));
    EXPECT_EQ(trace().back(), 26);
}

// The listener itself: a near reading gives a first report (ignored by an
// ordinary ramp) and, after ten quiet polls, the all-clear that releases it.
TEST_F(RampProximity, ListenerAllClearAfterANearReadingReleasesTheRamp) {
    jov::setPaceDivisorForTest(50);
    startOrdinaryRamp();
    ASSERT_TRUE(sensor_sim::waitForProximityEnabled(std::chrono::seconds(10)));
    deliver(3.0f);
    ASSERT_TRUE(logged("all clear received from proximity sensor"));
    EXPECT_EQ(countLogged(kProximityTag, "proximity callback triggered"), 1);
    ASSERT_TRUE(loggedPart("Safety Ramp Complete at step"));
    ASSERT_TRUE(rampThreadsEnded());
    // Asks for one held value only, as the length of the hold depends on how the listener's polls
    // fall against the ramp's steps.
    EXPECT_TRUE(heldThenReleased(trace(), 1)) << ::testing::PrintToString(trace());
    EXPECT_TRUE(sensor_sim::waitForOpenQueues(0, std::chrono::seconds(10)));
}

TEST_F(RampProximity, RingtoneRampFarFirstReportCancelsAtOnce) {
    jov::setPaceDivisorForTest(50);
    startRingtoneRamp();
    ASSERT_TRUE(sensor_sim::waitForProximityEnabled(std::chrono::seconds(10)));
    deliver(100.0f);
    ASSERT_TRUE(logged("no near object found.. cancelling ramp"));
    // The helper logs that line before the cancel writes the trim.
    ASSERT_TRUE(waitUntil([] { return !trace().empty() && trace().back() == 0; }))
        << ::testing::PrintToString(trace());
    EXPECT_FALSE(helper().get(&TestHelper::mRampActive));
    EXPECT_FALSE(sensorEnabled());
    EXPECT_TRUE(logged("Safety Ramp Cancelled"));
    ASSERT_TRUE(rampThreadsEnded());
    // A cancel goes straight to trim 0 and ends the thread, so the ramp must not also report that
    // it completed.
    EXPECT_EQ(countLogged(kTag, "Safety Ramp Complete at step 12"), 0);
    EXPECT_TRUE(helper().get(&TestHelper::mSpeakerOn));  // on, no ramp
    EXPECT_TRUE(sensor_sim::waitForOpenQueues(0, std::chrono::seconds(10)));
}

TEST_F(RampProximity, RingtoneRampNearFirstReportRunsTheWholeCourse) {
    jov::setPaceDivisorForTest(50);
    startRingtoneRamp();
    ASSERT_TRUE(sensor_sim::waitForProximityEnabled(std::chrono::seconds(10)));
    deliver(3.0f);
    ASSERT_TRUE(logged("near object found: execute basic ramp"));
    // A near first report makes the ramp audible in full but needs no further report, so the
    // sensor is given up while the ramp goes on.
    EXPECT_FALSE(sensorEnabled());
    ASSERT_TRUE(loggedPart("Safety Ramp Complete at step"));
    ASSERT_TRUE(rampThreadsEnded());
    // No held value is required, because the report may arrive before step 6 and the ramp then
    // passes 26 without stopping.
    EXPECT_TRUE(heldThenReleased(trace(), 0)) << ::testing::PrintToString(trace());
    EXPECT_EQ(countLogged(kTag, "Safety Ramp Cancelled"), 0);
}

TEST_F(RampProximity, ReportWithoutARampChangesNothing) {
    makeHelper();
    // None of these values contains 8, so they log no all-clear.
    for (int flags : {4, 5, 6, 1, 2, 0}) helper().onProximityCallback(flags);
    // An all-clear is logged even without a ramp, but as no sensor was enabled there is nothing to
    // disable and no trim to write.
    helper().onProximityCallback(9);
    EXPECT_EQ(countLogged(kTag, "all clear received from proximity sensor"), 1);
    EXPECT_FALSE(loggedContaining(kTag, "proximity sensor disabled"));
    EXPECT_TRUE(trace().empty());
}

TEST_F(RampProximity, AbsentSensorLetsTheRampRunItsTimedCourse) {
    withoutSensor();
    jov::setPaceDivisorForTest(50);
    startOrdinaryRamp();
    EXPECT_FALSE(sensorEnabled());
    // A listener that could not be enabled is not kept; otherwise the ramp would hold for a report
    // that cannot come.
    EXPECT_EQ(helper().get(&TestHelper::mSensorListener), nullptr);
    EXPECT_EQ(countLogged(kProximityTag, "Unable to find proximity sensor", kError), 1);
    EXPECT_EQ(countLogged(kTag, "proximity sensor enabled"), 0);
    // With no hold the course is exactly 13 trims, steps 0 to 12.
    ASSERT_TRUE(logged("Safety Ramp Complete at step 12"));
    ASSERT_TRUE(rampThreadsEnded());
    EXPECT_TRUE(heldThenReleased(trace(), 0));
}

TEST_F(RampProximity, FailedQueueCreationLetsTheRampRunItsTimedCourse) {
    // Here the sensor exists but the listener gets no queue; the ramp must treat this like an
    // absent sensor. The setting has to precede speakerOn, which enables the sensor.
    sensor_sim::setEventQueueCreationFails(true);
    jov::setPaceDivisorForTest(50);
    startOrdinaryRamp();
    EXPECT_FALSE(sensorEnabled());
    EXPECT_EQ(countLogged(kProximityTag, "createEventQueue returned NULL", kError), 1);
    ASSERT_TRUE(logged("Safety Ramp Complete at step 12"));
}

TEST_F(RampProximity, SpeakerOffFromTheListenersReportDoesNotDeadlock) {
    // A report arriving while the audio module turns the speaker off: both
    // take mLock, and disabling the listener from either side never waits.
    jov::setPaceDivisorForTest(50);
    // A ringtone ramp, because a far first report cancels it: both threads then try to end the
    // same ramp.
    startRingtoneRamp();
    ASSERT_TRUE(sensor_sim::waitForProximityEnabled(std::chrono::seconds(10)));
    deliver(100.0f);
    // Follows the delivery without a wait, so either side may come first; the checks below hold
    // for both orders.
    helper().speakerOff();
    ASSERT_TRUE(rampThreadsEnded());
    EXPECT_FALSE(sensorEnabled());
    EXPECT_EQ(trace().back(), 0);
    EXPECT_TRUE(sensor_sim::waitForOpenQueues(0, std::chrono::seconds(10)));
}

}  // namespace
}  // namespace jovtest
