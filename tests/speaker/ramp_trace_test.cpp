// Ramp traces at the real 250 ms pace: the trims the amplifier receives, step
// by step.
#include <algorithm>
#include <vector>

#include "speaker/ramp_fixture.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

using RampTrace = RampTest;

// One trim for each step from 0 to 12: down by one from 32 to 26, then by 5 to 1, and last to 0.
const std::vector<int> kFullMusicRamp = {32, 31, 30, 29, 28, 27, 26, 21, 16, 11, 6, 1, 0};

TEST_F(RampTrace, WithoutSensorRunsDownToZeroAtStep12) {
    makeHelper();
    earpieceUse(10.0, 12.0);
    setClock(14);
    helper().speakerOn(15, JovSpeakerHelper::MUSIC);
    ASSERT_TRUE(logged("Safety Ramp Complete at step 12"));
    // The trace is compared only after the thread has ended, so a write after the completion
    // message would also show up.
    ASSERT_TRUE(rampThreadsEnded());
    EXPECT_EQ(trace(), kFullMusicRamp);
    EXPECT_FALSE(helper().get(&TestHelper::mRampActive));
    EXPECT_EQ(helper().get(&TestHelper::mSafetyTrim), 0);
    EXPECT_TRUE(helper().get(&TestHelper::mSpeakerOn));
    EXPECT_EQ(countLogged(kTag, "Safety Ramp Start", kDebug), 1);
    EXPECT_EQ(countLogged(kTag, "Safety Ramp Cancelled"), 0);
}

// The start depends on the volume step and use case: voice at step 0 begins at 6 and loses one a
// step, so it reaches 0 at step 6 and never gets to the falls of 5.
TEST_F(RampTrace, VoiceAtStep0RunsSixSteps) {
    makeHelper();
    earpieceUse(10.0, 12.0);
    setClock(14);
    helper().speakerOn(0, JovSpeakerHelper::VOICE);
    ASSERT_TRUE(logged("Safety Ramp Complete at step 6"));
    ASSERT_TRUE(rampThreadsEnded());
    EXPECT_EQ(trace(), std::vector<int>({6, 5, 4, 3, 2, 1, 0}));
}

TEST_F(RampTrace, SpeakerOffCancelsAtOnce) {
    makeHelper();
    earpieceUse(10.0, 12.0);
    setClock(14);
    helper().speakerOn(15, JovSpeakerHelper::MUSIC);
    ASSERT_TRUE(waitUntil([] { return trace().size() >= 2; }));
    setClock(15);
    helper().speakerOff();
    // Full level at once, before the ramp thread wakes.
    EXPECT_EQ(trace().back(), 0);
    EXPECT_FALSE(helper().get(&TestHelper::mRampActive));
    EXPECT_FALSE(helper().get(&TestHelper::mSpeakerOn));
    EXPECT_EQ(helper().get(&TestHelper::mSpeakerOffTime), 15);
    EXPECT_EQ(helper().get(&TestHelper::mSensorState), JovSpeakerHelper::SENSOR_DISABLED);
    ASSERT_TRUE(rampThreadsEnded());
    EXPECT_EQ(countLogged(kTag, "Safety Ramp Cancelled", kDebug), 1);
    const std::vector<int> t = trace();
    EXPECT_EQ(t.back(), 0);
    // Apart from the closing 0 the trace must be a beginning of the full ramp. If the speaker went
    // off after two steps it is 32, 31, 0, and 32, 31 is compared.
    EXPECT_TRUE(std::equal(t.begin(), t.end() - 1, kFullMusicRamp.begin()));

    // A later speakerOn above the threshold judges the need afresh.
    setClock(30);
    // At 30 the earpiece has been off for 18 s, so no ramp is needed and the count of starts stays
    // at 1.
    helper().speakerOn(15, JovSpeakerHelper::MUSIC);
    EXPECT_EQ(countLogged(kTag, "Safety Ramp Start"), 1);
}

TEST_F(RampTrace, QuickOffAndOnLeavesOnlyTheNewThreadRamping) {
    makeHelper();
    earpieceUse(10.0, 12.0);
    setClock(14);
    helper().speakerOn(15, JovSpeakerHelper::MUSIC);
    ASSERT_TRUE(waitUntil([] { return trace().size() >= 3; }));
    helper().speakerOff();
    // Index of the first write of the second ramp; the entry before it is the 0 that speakerOff
    // wrote.
    const size_t restart = trace().size();
    // The clock still stands at 14, two seconds after the earpiece went off, so this call needs a
    // ramp again. It comes at once, while the first thread may still be asleep in its 250 ms step.
    helper().speakerOn(15, JovSpeakerHelper::MUSIC);
    ASSERT_TRUE(logged("Safety Ramp Complete at step 12"));
    ASSERT_TRUE(rampThreadsEnded());

    // The superseded thread ended without a message and without a write.
    EXPECT_EQ(countLogged(kTag, "Safety Ramp Cancelled"), 0);
    EXPECT_EQ(countLogged(kTag, "Safety Ramp Start"), 2);
    const std::vector<int> t = trace();
    EXPECT_EQ(t[restart - 1], 0);
    // An exact match from the restart on shows that the old thread added no trim among those of
    // the new one.
    EXPECT_EQ(std::vector<int>(t.begin() + restart, t.end()), kFullMusicRamp);
}

}  // namespace
}  // namespace jovtest
