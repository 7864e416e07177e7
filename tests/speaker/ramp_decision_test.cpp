// When the loudspeaker coming on needs a ramp: the earpiece timing rules, with
// the wall clock set by the test.
#include <ostream>
#include <string>

#include "common/pacing.h"
#include "speaker/ramp_fixture.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

// One row of the decision table: after the name, four fields set the stage and the last three say
// what speakerOn must have produced. Negative stamps never reach the clock; they select which
// earpiece calls the test makes, so a row with both negative makes none.
struct DecisionCase {
    const char* name;
    double earpieceOn;   // seconds; negative: the earpiece was never used
    double earpieceOff;  // seconds; negative: the earpiece is still on
    long speakerOn;      // whole seconds
    JovSpeakerHelper::USECASE_T usecase;
    bool ramp;
    bool ringtoneRamp;
    const char* message;  // logged by the decision, or nullptr
};

// googletest finds this by argument lookup when it prints a parameter. Without it a failing row
// would be shown as raw bytes.
void PrintTo(const DecisionCase& c, std::ostream* os) { *os << c.name; }

class RampDecision : public RampTest, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(RampDecision, FollowsTheEarpieceUse) {
    const DecisionCase& c = GetParam();
    // The divisor shortens the 250 ms ramp step to 5 ms, so TearDown, which waits for the ramp
    // thread, is not held up by rows that start one.
    jov::setPaceDivisorForTest(50);
    makeHelper();
    if (c.earpieceOn >= 0 && c.earpieceOff >= 0) {
        earpieceUse(c.earpieceOn, c.earpieceOff);
    } else if (c.earpieceOn >= 0) {
        setClockAt(c.earpieceOn);
        helper().earpiecePing(true);
    }
    // The clock moves only after the earpiece calls, because each of those stamps the time it
    // sees. The decision then compares those stamps with this later time.
    setClock(c.speakerOn);
    helper().speakerOn(15, c.usecase);
    EXPECT_TRUE(helper().get(&TestHelper::mSpeakerOn));
    EXPECT_EQ(helper().get(&TestHelper::mSpeakerOnTime), c.speakerOn);
    // Read without waiting: the start has to be logged by the time speakerOn returns, and exactly
    // once.
    EXPECT_EQ(countLogged(kTag, "Safety Ramp Start"), c.ramp ? 1 : 0);
    EXPECT_EQ(helper().get(&TestHelper::mRingtoneRamp), c.ringtoneRamp);
    if (c.message != nullptr) {
        EXPECT_EQ(countLogged(kTag, c.message, kDebug), 1);
    } else {
        // A row without a message also checks that the transient rule stayed silent, so it cannot
        // pass on the right result for the wrong reason.
        EXPECT_FALSE(loggedContaining(kTag, "transient"));
    }
    // When no ramp is needed the amplifier gets no write at all, not even a trim of 0.
    if (!c.ramp) {
        EXPECT_TRUE(trace().empty());
    }
}

constexpr auto kMusic = JovSpeakerHelper::MUSIC;
constexpr auto kRingtone = JovSpeakerHelper::RINGTONE;

// Music ramps while the earpiece is on, or when its last use lasted at least 500 ms and ended less
// than 4 whole seconds ago: off at 100 ramps at 103 but not at 104. A ringtone ramps in each row;
// where music in the same state would not, mRingtoneRamp is set as well. With the earpiece still
// on, the ringtone's ramp is an ordinary one.
INSTANTIATE_TEST_SUITE_P(
    Rules, RampDecision,
    ::testing::Values(
        DecisionCase{"RecentUse", 10.0, 12.0, 14, kMusic, true, false, nullptr},
        DecisionCase{"EarpieceStillOn", 10.0, -1, 11, kMusic, true, false, nullptr},
        DecisionCase{"EarpieceStillOnRingtone", 10.0, -1, 11, kRingtone, true, false, nullptr},
        DecisionCase{"TransientUse", 20.0, 20.3, 21, kMusic, false, false,
                     "rampNeeded = false because last earpiece use was transient (300 mS)"},
        DecisionCase{"TransientUseRingtone", 20.0, 20.3, 21, kRingtone, true, true, nullptr},
        DecisionCase{"UseOf499ms", 20.0, 20.499, 21, kMusic, false, false,
                     "rampNeeded = false because last earpiece use was transient (499 mS)"},
        DecisionCase{"UseOf500ms", 20.0, 20.5, 21, kMusic, true, false, nullptr},
        DecisionCase{"OffFourSecondsAgo", 90.0, 100.0, 104, kMusic, false, false, nullptr},
        DecisionCase{"OffFourSecondsAgoRingtone", 90.0, 100.0, 104, kRingtone, true, true,
                     nullptr},
        DecisionCase{"OffThreeSecondsAgo", 90.0, 100.0, 103, kMusic, true, false, nullptr},
        DecisionCase{"OffThreeSecondsAgoTransient", 99.8, 100.0, 103, kMusic, false, false,
                     "rampNeeded = false because last earpiece use was transient (200 mS)"},
        DecisionCase{"NeverUsedMusic", -1, -1, 50, kMusic, false, false, nullptr},
        DecisionCase{"NeverUsedRingtone", -1, -1, 50, kRingtone, true, true, nullptr},
        // The clock went back during the use: longer than any limit.
        DecisionCase{"UseAcrossAClockStepBack", 60.0, 50.0, 51, kMusic, true, false, nullptr}),
    [](const ::testing::TestParamInfo<DecisionCase>& param) { return param.param.name; });

using Earpiece = RampTest;

// A short break does not split a use: on at 10, off at 12 and on again at 14.999 still counts from
// 10. Otherwise the brief second part could be judged transient although the earpiece was in use
// for seconds.
TEST_F(Earpiece, BreakShorterThanThreeSecondsKeepsTheEarlierStart) {
    makeHelper();
    earpieceUse(10.0, 12.0);
    setClockAt(14.999);  // 2999 ms after it went off
    helper().earpiecePing(true);
    EXPECT_EQ(countLogged(kTag, "Earpiece re-enabled before safety timeout; ignoring new ON time",
                          kDebug),
              1);
    EXPECT_EQ(helper().mEarpieceOnTime.tv_sec, 10);
    EXPECT_TRUE(helper().mEarpieceOn);

    setClockAt(16.0);
    helper().earpiecePing(false);
    setClockAt(19.0);  // 3000 ms: a new use
    helper().earpiecePing(true);
    EXPECT_EQ(helper().mEarpieceOnTime.tv_sec, 19);
    // Still one message in total, so the report at 19.0 was taken as a new use and not ignored.
    EXPECT_EQ(countLogged(kTag, "Earpiece re-enabled before safety timeout; ignoring new ON time"),
              1);
}

// Only a change of state is stamped. The second on at 40 leaves the start at 10, and the second
// off at 41 leaves the end at 40.
TEST_F(Earpiece, RepeatedReportChangesNothing) {
    makeHelper();
    setClockAt(10.0);
    helper().earpiecePing(true);
    setClockAt(40.0);
    helper().earpiecePing(true);
    EXPECT_EQ(helper().mEarpieceOnTime.tv_sec, 10);
    helper().earpiecePing(false);
    setClockAt(41.0);
    helper().earpiecePing(false);
    EXPECT_EQ(helper().mEarpieceOffTime.tv_sec, 40);
    EXPECT_EQ(helper().mEarpieceOffTime.tv_usec, 0);
}

// On at 99 after off at 100 gives a break of -1 s. That is below 3 s as a number, yet it must not
// count as a short break, so the start becomes 99 and not 90.
TEST_F(Earpiece, OnAfterTheClockWentBackIsANewUse) {
    makeHelper();
    earpieceUse(90.0, 100.0);
    setClockAt(99.0);
    helper().earpiecePing(true);
    EXPECT_EQ(helper().mEarpieceOnTime.tv_sec, 99);
}

TEST_F(Earpiece, StampsKeepMicroseconds) {
    makeHelper();
    // The microseconds are given directly because setClockAt can only express whole milliseconds.
    setClock(20, 123456);
    helper().earpiecePing(true);
    setClock(20, 623999);
    helper().earpiecePing(false);
    EXPECT_EQ(helper().mEarpieceOnTime.tv_usec, 123456);
    EXPECT_EQ(helper().mEarpieceOffTime.tv_usec, 623999);
    // 20623 - 20123 = 500 ms: not transient.
    setClock(21);
    jov::setPaceDivisorForTest(50);
    helper().speakerOn(15, JovSpeakerHelper::MUSIC);
    EXPECT_EQ(countLogged(kTag, "Safety Ramp Start"), 1);
}

}  // namespace
}  // namespace jovtest
