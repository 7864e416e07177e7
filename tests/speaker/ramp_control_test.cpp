// Starting and ending ramps: the trims of each step, the loudspeaker's on and
// off states, thread start failures, and the helper's threads against each
// other and against the playback thread.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "common/pacing.h"
#include "sensor_sim/simulated_sensor.h"
#include "speaker/ramp_fixture.h"
#include "speaker/ramp_threads.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

using RampControl = RampTest;

// The trim at step 6 is the protection level for the use case and volume, and the ramp starts 6
// half-decibel units above it. MUSIC at 15 goes from 32 down to 26 one unit at a time, then drops
// 5 per step to 1, and is held at 0 from step 12. The size of the later drops differs by case: 2
// for MUSIC at 2, 3 for RINGTONE at 3.
TEST_F(RampControl, RampVolumeStartsThreeDecibelsUpAndFallsFasterAfterStep6) {
    TestHelper& h = makeHelper();
    struct Case {
        JovSpeakerHelper::USECASE_T usecase;
        int step;
        std::vector<int> trims;  // steps 0, 1, 2, ...
    };
    const std::vector<Case> cases = {
        {JovSpeakerHelper::MUSIC, 15, {32, 31, 30, 29, 28, 27, 26, 21, 16, 11, 6, 1, 0, 0}},
        {JovSpeakerHelper::VOICE, 0, {6, 5, 4, 3, 2, 1, 0, 0}},
        {JovSpeakerHelper::MUSIC, 2, {12, 11, 10, 9, 8, 7, 6, 4, 2, 0}},
        {JovSpeakerHelper::RINGTONE, 3, {23, 22, 21, 20, 19, 18, 17, 14, 11, 8, 5, 2, 0}},
        {JovSpeakerHelper::SAFE, 15, {6, 5, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        // The fields are set directly, without speakerOn, because getRampVolume works from them
        // and no ramp is running.
        h.mUsecase = c.usecase;
        h.mVolumeIndex = c.step;
        for (size_t step = 0; step < c.trims.size(); ++step) {
            EXPECT_EQ(h.getRampVolume(static_cast<int>(step)), c.trims[step])
                << "use case " << c.usecase << ", volume " << c.step << ", step " << step;
        }
    }
}

// Step 1 of MUSIC needs no protection, so the speaker is not marked as on. The speakerOff that
// follows therefore records no off time, and the later call at step 15 still counts as a fresh
// start and ramps.
TEST_F(RampControl, BelowTheThresholdTheSpeakerDoesNotCountAsOn) {
    jov::setPaceDivisorForTest(50);
    makeHelper();
    earpieceUse(10.0, 12.0);
    setClock(13);
    helper().speakerOn(1, JovSpeakerHelper::MUSIC);  // table value -1
    EXPECT_FALSE(helper().get(&TestHelper::mSpeakerOn));
    setClock(14);
    helper().speakerOff();
    EXPECT_EQ(helper().get(&TestHelper::mSpeakerOffTime), 0);
    setClock(15);
    helper().speakerOn(15, JovSpeakerHelper::MUSIC);
    EXPECT_TRUE(helper().get(&TestHelper::mSpeakerOn));
    EXPECT_EQ(helper().get(&TestHelper::mSpeakerOnTime), 15);
    EXPECT_EQ(countLogged(kTag, "Safety Ramp Start"), 1);
}

TEST_F(RampControl, SpeakerAlreadyOnStartsNoNewRamp) {
    withoutSensor();
    jov::setPaceDivisorForTest(50);
    makeHelper();
    earpieceUse(10.0, 12.0);
    setClock(14);
    helper().speakerOn(15, JovSpeakerHelper::MUSIC);
    ASSERT_TRUE(logged("Safety Ramp Complete at step 12"));
    setClock(15);
    helper().speakerOn(15, JovSpeakerHelper::RINGTONE);
    helper().speakerOn(3, JovSpeakerHelper::VOICE);
    EXPECT_EQ(countLogged(kTag, "Safety Ramp Start"), 1);
    EXPECT_EQ(helper().get(&TestHelper::mSpeakerOnTime), 14);
    EXPECT_EQ(helper().get(&TestHelper::mUsecase), JovSpeakerHelper::VOICE);
    EXPECT_EQ(helper().get(&TestHelper::mVolumeIndex), 3);
    // The amplifier mode follows every call.
    EXPECT_EQ(writes(kMode), std::vector<std::vector<int>>({{0, 15}, {2, 15}, {1, 3}}));
}

TEST_F(RampControl, NoSpeakerRampMeansNothingAtAll) {
    makeHelper();
    // The type is forced after a normal detection, so the mixer and controls exist and only
    // RAMP_NONE can keep speakerOn from using them.
    helper().locked([&] { helper().mRampType = RAMP_NONE; });
    clearLog();
    earpieceUse(10.0, 12.0);
    setClock(14);
    helper().speakerOn(15, JovSpeakerHelper::MUSIC);
    EXPECT_FALSE(helper().get(&TestHelper::mSpeakerOn));
    // Still the initial 0: speakerOn returns before it stores its arguments.
    EXPECT_EQ(helper().get(&TestHelper::mVolumeIndex), 0);
    EXPECT_TRUE(writes(kMode).empty());
    EXPECT_TRUE(trace().empty());
    EXPECT_TRUE(loggedTexts(kTag).empty());
}

// No thread, and no sensor either: nothing would disable a sensor enabled for
// a ramp that never runs (speakerOff cancels only an active ramp).
TEST_F(RampControl, ThreadThatCannotStartLeavesNoRampAndNoSensor) {
    makeHelper();
    jov::speaker::failRampThreadStartsForTest(1);
    earpieceUse(10.0, 12.0);
    setClock(14);
    helper().speakerOn(15, JovSpeakerHelper::MUSIC);
    EXPECT_EQ(countLogged(kTag, "Safety thread creation failed", kError), 1);
    EXPECT_FALSE(helper().get(&TestHelper::mRampActive));
    EXPECT_EQ(jov::speaker::liveRampThreads(&helper()), 0);
    EXPECT_TRUE(trace().empty());
    EXPECT_TRUE(helper().get(&TestHelper::mSpeakerOn));
    EXPECT_EQ(helper().get(&TestHelper::mSensorState), JovSpeakerHelper::SENSOR_DISABLED);
    EXPECT_EQ(helper().get(&TestHelper::mSensorListener), nullptr);
    EXPECT_EQ(sensor_sim::stats().queuesCreated, 0);
    EXPECT_EQ(countLogged(kTag, "proximity sensor enabled"), 0);

    // The next time the loudspeaker comes on, a ramp runs with the sensor.
    helper().speakerOff();
    setClock(15);
    helper().speakerOn(15, JovSpeakerHelper::MUSIC);
    EXPECT_TRUE(helper().get(&TestHelper::mRampActive));
    EXPECT_EQ(helper().get(&TestHelper::mSensorState), JovSpeakerHelper::SENSOR_ENABLED);
}

// Ramps on the software path, started after the module set its offload
// volume to full.
class SoftwareRamp : public RampTest {
protected:
    void startSoftwareRamp(bool offloadMode) {
        jov::setPaceDivisorForTest(50);
        makeSoftwareHelper();
        mHelper->setOffloadFlag(offloadMode);
        ASSERT_EQ(mHelper->updateOffloadVolume(1.0f, 1.0f), 0);
        earpieceUse(10.0, 12.0);
        setClock(14);
        helper().speakerOn(15, JovSpeakerHelper::MUSIC);
    }
    // With the sensor enabled, the ramp holds at the table attenuation.
    void startHeldRamp(bool offloadMode) {
        startSoftwareRamp(offloadMode);
        ASSERT_TRUE(helper().get(&TestHelper::mRampActive));
        ASSERT_EQ(helper().get(&TestHelper::mSensorState), JovSpeakerHelper::SENSOR_ENABLED);
    }
    static std::vector<int> lastOffloadWrite() {
        const auto offload = writes(kOffload);
        return offload.empty() ? std::vector<int>() : offload.back();
    }
};

TEST_F(SoftwareRamp, RampsTheGainAndTheOffloadVolume) {
    withoutSensor();
    startSoftwareRamp(/*offloadMode=*/true);
    // While the ramp runs, the module's volume is only stored...
    ASSERT_EQ(mHelper->updateOffloadVolume(0.5f, 0.5f), 0);
    ASSERT_TRUE(logged("Safety Ramp Complete at step 12"));
    ASSERT_TRUE(rampThreadsEnded());
    EXPECT_EQ(helper().mSwGain.load(), 1.0f);
    // ...and each step writes it with the step's gain: the last at full gain.
    const auto offload = writes(kOffload);
    ASSERT_GE(offload.size(), 3u);
    EXPECT_EQ(offload.back(), std::vector<int>({4096, 4096}));
    EXPECT_LT(offload[1][0], 8192 / 2);  // 32 units: -16 dB
    EXPECT_TRUE(writes(kMode).empty());
}

// Outside offload mode the ramp never writes the offload control: a volume
// only stored would stay unwritten after the ramp.
TEST_F(SoftwareRamp, OffloadVolumeOutsideOffloadModeIsWrittenAtOnce) {
    startHeldRamp(/*offloadMode=*/false);
    ASSERT_EQ(helper().updateOffloadVolume(0.5f, 0.25f), 0);
    EXPECT_EQ(lastOffloadWrite(), std::vector<int>({4096, 2048}));
    helper().speakerOff();
    EXPECT_EQ(lastOffloadWrite(), std::vector<int>({4096, 2048}));
}

// In offload mode the ramp's next step writes the volume with its gain; when
// offload mode ends during the ramp, the ramp hands the volume over unscaled.
TEST_F(SoftwareRamp, OffloadModeEndingMidRampHandsTheVolumeOver) {
    startHeldRamp(/*offloadMode=*/true);
    ASSERT_EQ(helper().updateOffloadVolume(0.5f, 0.25f), 0);
    EXPECT_NE(lastOffloadWrite(), std::vector<int>({4096, 2048}));  // stored only
    helper().setOffloadFlag(false);
    EXPECT_EQ(lastOffloadWrite(), std::vector<int>({4096, 2048}));
    helper().speakerOff();
    EXPECT_EQ(lastOffloadWrite(), std::vector<int>({4096, 2048}));
}

TEST_F(RampControl, DestroyingTheHelperMidRampWaitsForItsThread) {
    makeHelper();
    earpieceUse(10.0, 12.0);
    setClock(14);
    helper().speakerOn(15, JovSpeakerHelper::MUSIC);
    // Kept only as a key for counting threads; the object behind it is gone after the reset.
    const void* owner = mHelper.get();
    mHelper.reset();
    // Checked straight after the reset, so the destructor itself must have waited for the thread.
    EXPECT_EQ(jov::speaker::liveRampThreads(owner), 0);
    EXPECT_EQ(tinyalsa_test::openMixerCount(), 0);
}

// Detection runs at every speakerOn until it succeeds; calls from several
// threads must not detect at the same time (each would open a mixer).
TEST_F(RampControl, ConcurrentSpeakerOnDetectsOnce) {
    // Without the card list the constructor's detection fails, which leaves the work to the
    // speakerOn calls once the list is back.
    removeCards();
    mHelper = std::make_unique<TestHelper>();
    ASSERT_EQ(mHelper->mRampType, RAMP_UNKNOWN);
    writeCards(kCardsWithAmplifier);
    clearLog();
    // Forgets earlier mixer events, so mixerOpens counts only what the threads do.
    tinyalsa_test::clearEvents();

    // Holds the threads back until all eight exist, which makes their speakerOn calls overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([this, &go] {
            while (!go.load()) std::this_thread::yield();
            // Step 1 needs no protection, so no ramp starts and only detection and the mode write
            // are exercised.
            helper().speakerOn(1, JovSpeakerHelper::MUSIC);
        });
    }
    go = true;
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(mixerOpens(), 1);
    EXPECT_EQ(tinyalsa_test::openMixerCount(), 1);
    EXPECT_EQ(countLogged(kTag,
                          "SpeakerHelper initialized successfully using hardware gain control, "
                          "Front-Speaker Default configuration"),
              1);
    EXPECT_EQ(helper().get(&TestHelper::mRampType), RAMP_HW_GAIN);
    // Every call writes the mode, including those that had to wait while another thread detected.
    EXPECT_EQ(writes(kMode).size(), 8u);
}

// The playback thread applies the gain without a lock while the ramp thread
// changes it: an atomic read, so the thread sanitizer sees no race, and a frame
// is never louder than its input.
TEST_F(RampControl, PlaybackThreadScalesFramesWhileTheGainRamps) {
    withoutSensor();
    jov::setPaceDivisorForTest(50);
    makeSoftwareHelper();
    earpieceUse(10.0, 12.0);
    setClock(14);
    std::atomic<bool> stop{false};
    std::atomic<int> louder{0};
    std::atomic<int> quieter{0};
    std::thread playback([&] {
        std::vector<short> frame(256);
        while (!stop.load()) {
            std::fill(frame.begin(), frame.end(), static_cast<short>(-20000));
            helper().swRampFrame(frame.data(), static_cast<unsigned>(frame.size()));
            if (frame[0] < -20000) ++louder;
            if (frame[0] > -20000) ++quieter;
        }
    });
    helper().speakerOn(15, JovSpeakerHelper::MUSIC);
    EXPECT_TRUE(logged("Safety Ramp Complete at step 12"));
    stop = true;
    playback.join();
    EXPECT_EQ(louder.load(), 0);
    EXPECT_GT(quieter.load(), 0);
    EXPECT_EQ(helper().mSwGain.load(), 1.0f);
}

}  // namespace
}  // namespace jovtest
