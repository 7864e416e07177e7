// The speaker helper's calls on the audio threads: jsh_sw_ramp_frame outside
// and during a ramp while another thread holds mLock (as a ramp step does for a
// slow mixer write) computes only; earpiecePing and the other small calls take
// mLock alone, or no lock, and nothing else.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "realtime/path_check.h"
#include "sensor_sim/simulated_sensor.h"
#include "speaker/ramp_threads.h"
#include "speaker/speaker_clock.h"
#include "speaker/speaker_fixture.h"

namespace jovtest {
namespace {

constexpr uint32_t kFrameBytes = 1920;  // 10 ms of 48 kHz stereo
constexpr Promise kMLockOnly{1, 0, 0, 0};

class SpeakerPath : public SpeakerTest {
protected:
    void SetUp() override {
        SpeakerTest::SetUp();
        mProbe.disarm();
        ASSERT_TRUE(CallProbe::interposed());
        sensor_sim::reset();
        sensor_sim::setProximitySensorPresent(true);
        installSoftwareCard();
        mHelper = static_cast<TestHelper*>(JovSpeakerHelper::getInstance());
        ASSERT_NE(mHelper, nullptr);
        ASSERT_EQ(mHelper->get(&TestHelper::mRampType), RAMP_SW_GAIN);
    }
    void TearDown() override {
        mHelper->speakerOff();
        EXPECT_TRUE(waitUntil([&] { return jov::speaker::liveRampThreads(mHelper) == 0; }));
        SpeakerTest::TearDown();
    }

    // 10 ms of frames through jsh_sw_ramp_frame, warm-up then probed.
    void rampFrames(PathCheck& check) {
        std::vector<short> frame(kFrameBytes / 2, 101);
        for (int step = 0; step < kWarmUpSteps + kProbedSteps; ++step) {
            if (step == kWarmUpSteps) check.probing();
            check.run([&] { jsh_sw_ramp_frame(frame.data(), kFrameBytes); });
        }
    }

    CallProbe mProbe;
    TestHelper* mHelper = nullptr;
};

TEST_F(SpeakerPath, SwRampFrameOutsideARampComputesOnly) {
    PathCheck check(mProbe, "jsh_sw_ramp_frame, no ramp", kComputesOnly);
    rampFrames(check);
    EXPECT_TRUE(check.kept());
}

TEST_F(SpeakerPath, SwRampFrameDuringARampComputesOnlyWhileAnotherThreadHoldsMLock) {
    mHelper->earpiecePing(true);
    mHelper->speakerOn(15, JovSpeakerHelper::MUSIC);
    ASSERT_TRUE(waitUntil([&] { return mHelper->mSwGain.load() < 1.0f; }));

    // Holds mLock until the frames are done (or 10 s, so that a call that
    // waited for it would end, and be counted, rather than hang).
    std::atomic<bool> held{false};
    std::atomic<bool> done{false};
    std::thread holder([&] {
        mHelper->locked([&] {
            held = true;
            waitUntil([&] { return done.load(); }, 10000);
        });
    });
    ASSERT_TRUE(waitUntil([&] { return held.load(); }));
    PathCheck check(mProbe, "jsh_sw_ramp_frame, during a ramp, mLock held elsewhere",
                    kComputesOnly);
    rampFrames(check);
    done = true;
    holder.join();
    EXPECT_TRUE(check.kept());

    std::vector<short> frame(4, 101);
    jsh_sw_ramp_frame(frame.data(), 8);
    EXPECT_LT(frame[0], 101) << "the ramp's gain was applied";
}

// Steps the wall clock 5 s per call, so that no call falls within the 3 s in
// which an earpiece coming back is logged.
TEST_F(SpeakerPath, EarpiecePingTakesMLockOnly) {
    PathCheck check(mProbe, "earpiecePing", kMLockOnly);
    check.onlyLock(&mHelper->mLock);
    for (int step = 0; step < kWarmUpSteps + kProbedSteps; ++step) {
        const struct timeval now = {1000 + 5 * step, 0};
        jov::speaker::setWallClockForTest(&now);
        if (step == kWarmUpSteps) check.probing();
        check.run([&] { mHelper->earpiecePing(step % 2 == 0); });
    }
    EXPECT_TRUE(check.kept());
}

struct SmallCall {
    const char* name;
    void (*call)();
    bool takesMLock;
};

void bottomSpeakerOnly() { jsh_check_if_bottom_speaker_only(); }
void isRingtoneMode() { JovSpeakerHelper_isRingtoneMode(); }
void setAudioLatency() { JovSpeakerHelper_setAudioLatency(20); }
void speakerOffWhileOff() { JovSpeakerHelper::getInstance()->speakerOff(); }

const SmallCall kSmallCalls[] = {
    {"jsh_check_if_bottom_speaker_only", bottomSpeakerOnly, true},
    {"JovSpeakerHelper_isRingtoneMode", isRingtoneMode, false},
    {"JovSpeakerHelper_setAudioLatency", setAudioLatency, false},
    {"speakerOff, loudspeaker off", speakerOffWhileOff, true},
};

TEST_F(SpeakerPath, SmallCallsTakeMLockAtMost) {
    Verdicts verdicts;
    for (const SmallCall& small : kSmallCalls) {
        PathCheck check(mProbe, small.name, small.takesMLock ? kMLockOnly : kComputesOnly);
        check.onlyLock(&mHelper->mLock);
        for (int step = 0; step < kWarmUpSteps + kProbedSteps; ++step) {
            if (step == kWarmUpSteps) check.probing();
            check.run(small.call);
        }
        verdicts.add(check);
    }
    EXPECT_TRUE(verdicts.allKept());
}

}  // namespace
}  // namespace jovtest
