// Turning the combined attenuation into sound level: the amplifier's volume,
// the software gain, the offload volume and the ringtone filter.
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "speaker/speaker_fixture.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

using Writes = std::vector<std::vector<int>>;

// The factor is very nearly ln(10)/20, which makes t a count of half decibels of attenuation: t =
// 40 is -20 dB, a gain of about 0.1. The result is narrowed to float so that tests can compare it
// with the stored gain exactly.
float expectedGain(int t) { return static_cast<float>(std::exp(t * -0.5 * 0.1151290014386177)); }

using HardwareTrim = SpeakerTest;

TEST_F(HardwareTrim, IsClampedTo0Through255) {
    installAmplifierCard(/*dual=*/true);
    TestHelper helper;
    // 300 and -4 lie outside the range and become 255 and 0. The second 0 is written again
    // although the level is the same, so five calls give five writes on each side.
    for (int t : {300, -4, 0, 255, 17}) helper.applyTrim(t);
    const Writes expected = {{255}, {0}, {0}, {255}, {17}};
    EXPECT_EQ(writes(kVolumeL), expected);
    EXPECT_EQ(writes(kVolumeR), expected);
    EXPECT_FLOAT_EQ(helper.mSwGain.load(), 1.0f);  // the software gain stays untouched
}

using SoftwareTrim = SpeakerTest;

TEST_F(SoftwareTrim, GainFollowsHalfDecibelUnits) {
    installSoftwareCard();
    TestHelper helper;
    struct Case {
        int trim;
        double decibels;
    };
    for (const Case& c : {Case{0, 0.0}, Case{2, -1.0}, Case{40, -20.0}, Case{255, -127.5}}) {
        helper.applyTrim(c.trim);
        const float gain = helper.mSwGain.load();
        // The exact comparison pins the formula; the one after it checks independently that the
        // trim means decibels, with a relative tolerance so that the tiny gain at 255 is tested as
        // strictly as the one at 0.
        EXPECT_EQ(gain, expectedGain(c.trim)) << "trim " << c.trim;
        EXPECT_NEAR(gain, std::pow(10.0, c.decibels / 20.0),
                    1e-4 * std::pow(10.0, c.decibels / 20.0))
            << "trim " << c.trim;
    }
    helper.applyTrim(0);
    EXPECT_EQ(helper.mSwGain.load(), 1.0f);  // exactly: frames are then left alone
    // A negative trim is clamped to 0; unclamped it would give a gain above 1 and amplify the
    // samples.
    helper.applyTrim(-30);
    EXPECT_EQ(helper.mSwGain.load(), 1.0f);
    helper.applyTrim(1000);
    EXPECT_EQ(helper.mSwGain.load(), expectedGain(255));
    EXPECT_TRUE(writes(kOffload).empty());  // not in offload mode
}

TEST_F(SoftwareTrim, OffloadVolumeIsScaledByTheGain) {
    installSoftwareCard();
    TestHelper helper;
    helper.setOffloadFlag(true);
    EXPECT_EQ(countLogged(kTag, "  mOffloadMode = 1", kDebug), 1);
    // The ramp thread may use these fields too, so they are set under the helper's lock.
    helper.locked([&] {
        helper.mOffloadVolumeLeft = 0.5f;
        helper.mOffloadVolumeRight = 1.0f;
    });
    helper.applyTrim(0);
    helper.applyTrim(40);
    const float g = expectedGain(40);
    // The gain is applied before the conversion, which cuts off the fraction: with g about 0.1,
    // left is 409 and right is 819.
    const int left = static_cast<int>(0.5f * g * 8192.0f);
    const int right = static_cast<int>(1.0f * g * 8192.0f);
    EXPECT_EQ(writes(kOffload), Writes({{4096, 8192}, {left, right}}));
    EXPECT_LT(right, 8192 / 9);  // -20 dB

    helper.setOffloadFlag(false);
    EXPECT_EQ(countLogged(kTag, "  mOffloadMode = 0", kDebug), 1);
    // Outside offload mode a trim changes only the software gain, so the count of offload writes
    // stays at 2.
    helper.applyTrim(2);
    EXPECT_EQ(writes(kOffload).size(), 2u);
}

using Offload = SpeakerTest;

TEST_F(Offload, VolumeIsWrittenAt8192ForFull) {
    installSoftwareCard();
    TestHelper helper;
    EXPECT_EQ(helper.updateOffloadVolume(0.5f, 1.0f), 0);
    // 0.0001 * 8192 is about 0.8 and is written as 0, but the stored volume stays unrounded, as
    // the checks below show.
    EXPECT_EQ(helper.updateOffloadVolume(0.25f, 0.0001f), 0);
    EXPECT_EQ(writes(kOffload), Writes({{4096, 8192}, {2048, 0}}));
    EXPECT_EQ(helper.mOffloadVolumeLeft, 0.25f);
    EXPECT_EQ(helper.mOffloadVolumeRight, 0.0001f);
}

TEST_F(Offload, SoftwareGainIsNotAppliedOutsideARamp) {
    installSoftwareCard();
    TestHelper helper;
    // Leaves the software gain at about 0.1 with no ramp active; the update must still write the
    // full 8192.
    helper.applyTrim(40);
    EXPECT_EQ(helper.updateOffloadVolume(1.0f, 1.0f), 0);
    EXPECT_EQ(writes(kOffload), Writes({{8192, 8192}}));
}

// In offload mode the ramp's next step writes them, with its gain.
TEST_F(Offload, RunningSoftwareRampInOffloadModeOnlyStoresTheVolumes) {
    installSoftwareCard();
    TestHelper helper;
    helper.setOffloadFlag(true);
    helper.locked([&] { helper.mRampActive = true; });
    EXPECT_EQ(helper.updateOffloadVolume(0.5f, 1.0f), 0);
    EXPECT_TRUE(writes(kOffload).empty());
    EXPECT_EQ(helper.mOffloadVolumeLeft, 0.5f);
    EXPECT_EQ(helper.mOffloadVolumeRight, 1.0f);
    helper.locked([&] { helper.mRampActive = false; });
}

TEST_F(Offload, RunningHardwareRampStillWrites) {
    installAmplifierCard(/*dual=*/false);
    TestHelper helper;
    // With an amplifier the ramp acts on the amplifier's own volume control, so the offload volume
    // is written at once instead of being held back for a ramp step.
    helper.locked([&] { helper.mRampActive = true; });
    EXPECT_EQ(helper.updateOffloadVolume(0.5f, 1.0f), 0);
    EXPECT_EQ(writes(kOffload), Writes({{4096, 8192}}));
    helper.locked([&] { helper.mRampActive = false; });
}

TEST_F(Offload, WithoutTheControlReturnsMinus22AndStoresNothing) {
    installSoftwareCard();
    // The card must be gone before the helper is constructed, because construction runs detection.
    removeCards();  // detection fails: no offload control
    TestHelper helper;
    EXPECT_EQ(helper.updateOffloadVolume(0.5f, 1.0f), -22);
    EXPECT_EQ(helper.mOffloadVolumeLeft, 0.0f);
    EXPECT_EQ(helper.mOffloadVolumeRight, 0.0f);
}

TEST_F(Offload, OutlandishVolumesStayDefined) {
    installSoftwareCard();
    tinyalsa_test::addControl(0, kOffload, 2);  // no range: every value is stored
    TestHelper helper;
    // Converting NaN or an out-of-range float to int is undefined in C++, so the helper has to
    // handle these itself: NaN becomes 0 and 1e30 the largest int.
    EXPECT_EQ(helper.updateOffloadVolume(NAN, 1e30f), 0);
    EXPECT_EQ(tinyalsa_test::controlValues(0, kOffload), std::vector<int>({0, INT32_MAX}));
    // The second volume scales to -0.9999, which truncates toward zero to 0 and not to -1.
    EXPECT_EQ(helper.updateOffloadVolume(-1e30f, -0.9999f / 8192), 0);
    EXPECT_EQ(tinyalsa_test::controlValues(0, kOffload), std::vector<int>({INT32_MIN, 0}));
}

// Offload updates from the audio module while trims are applied on another
// thread (as the ramp thread does): every access is under mLock, so the
// thread sanitizer finds no race, and the order of writes per thread holds.
TEST_F(Offload, UpdatesRaceWithNoTrim) {
    installSoftwareCard();
    TestHelper helper;
    std::atomic<bool> stop{false};
    std::thread trims([&] {
        int t = 0;
        while (!stop.load()) helper.applyTrim(t++ % 40);
    });
    for (int i = 0; i < 2000; ++i) {
        // Alternating the flag takes the other thread's trims through both paths, with and without
        // an offload write.
        helper.setOffloadFlag(i % 2 == 0);
        ASSERT_EQ(helper.updateOffloadVolume(0.5f, 1.0f), 0);
    }
    stop = true;
    trims.join();
    // With the trim thread joined and offload mode off, the last write must come from the update
    // below, unscaled: 0.25 * 8192 = 2048, whatever gain the last trim left.
    helper.setOffloadFlag(false);
    EXPECT_EQ(helper.updateOffloadVolume(0.25f, 0.5f), 0);
    EXPECT_EQ(writes(kOffload).back(), std::vector<int>({2048, 4096}));
}

using RingtoneFilter = SpeakerTest;

TEST_F(RingtoneFilter, ActivationSilencesARingtoneUntilALevelIsSet) {
    installAmplifierCard(/*dual=*/false);
    TestHelper helper;
    helper.locked([&] {
        helper.mUsecase = JovSpeakerHelper::RINGTONE;
        helper.mSafetyTrim = 6;
    });
    // Activation starts from trim 255; with the safety trim of 6 the sum is 261, written as 255.
    helper.setRingtoneFilterActive(true);
    EXPECT_EQ(countLogged(kTag, "Ringtone filter activated with trim 255 (safety is 6)\n", kDebug),
              1);
    // The two attenuations add up: 10 + 6 = 16.
    helper.setRingtoneFilterTrim(10);
    EXPECT_EQ(countLogged(kTag, "Ringtone filter trim changed to 10 (safety is 6)\n", kDebug), 1);
    helper.setRingtoneFilterTrim(10);  // unchanged: nothing written, nothing logged
    // This still causes a write, but of the safety trim alone: 6, not 3.
    helper.setRingtoneFilterTrim(-3);  // a negative trim is never added
    helper.setRingtoneFilterActive(false);
    EXPECT_EQ(
        countLogged(kTag, "Ringtone filter deactivated with trim 255 (safety is 6)\n", kDebug), 1);
    // Deactivation puts the trim back to 255, so a later activation starts silent again and not at
    // the last level set.
    EXPECT_EQ(helper.mRingtoneFilterTrim, 255);
    EXPECT_EQ(writes(kVolume), Writes({{255}, {16}, {6}, {6}}));
}

TEST_F(RingtoneFilter, TrimIsAddedOnlyForARingtone) {
    installSoftwareCard();
    TestHelper helper;
    for (JovSpeakerHelper::USECASE_T usecase :
         {JovSpeakerHelper::MUSIC, JovSpeakerHelper::VOICE, JovSpeakerHelper::SONIFICATION,
          JovSpeakerHelper::SAFE}) {
        helper.locked([&] { helper.mUsecase = usecase; });
        helper.setRingtoneFilterActive(true);
        // The filter is active with its silencing trim, yet the gain stays at 1 because the use
        // case is not a ringtone.
        EXPECT_EQ(helper.mSwGain.load(), 1.0f) << usecase;
    }
    // Setting the field directly recomputes nothing; the trim call that follows applies the new
    // use case.
    helper.locked([&] { helper.mUsecase = JovSpeakerHelper::RINGTONE; });
    helper.setRingtoneFilterTrim(40);
    EXPECT_EQ(helper.mSwGain.load(), expectedGain(40));
}

TEST_F(RingtoneFilter, InactiveFilterIgnoresATrim) {
    installAmplifierCard(/*dual=*/false);
    TestHelper helper;
    helper.locked([&] { helper.mUsecase = JovSpeakerHelper::RINGTONE; });
    // Removes the lines logged by detection, so the empty log checked below speaks for the trim
    // call alone.
    clearLog();
    helper.setRingtoneFilterTrim(10);
    EXPECT_EQ(helper.mRingtoneFilterTrim, 0);
    EXPECT_TRUE(writes(kVolume).empty());
    EXPECT_TRUE(loggedTexts(kTag).empty());
}

TEST_F(RingtoneFilter, HugeTrimClampsInsteadOfOverflowing) {
    installAmplifierCard(/*dual=*/false);
    TestHelper helper;
    helper.locked([&] {
        helper.mUsecase = JovSpeakerHelper::RINGTONE;
        helper.mSafetyTrim = 32;
    });
    helper.setRingtoneFilterActive(true);
    // Adding the safety trim of 32 to this in plain int would overflow, possibly to a negative sum
    // that clamps to 0 and lifts the attenuation.
    helper.setRingtoneFilterTrim(INT32_MAX);
    EXPECT_EQ(writes(kVolume).back(), std::vector<int>({255}));
}

using SoftwareFrames = SpeakerTest;

TEST_F(SoftwareFrames, ScaleTowardZero) {
    installSoftwareCard();
    TestHelper helper;
    helper.mSwGain.store(0.5f);
    // Halving 101 and -101 gives 50.5 and -50.5, which must become 50 and -50; rounding down would
    // give -51 and make the two signs uneven.
    std::vector<short> frame = {101, -101, 32767, -32768, 1, -1, 0};
    helper.swRampFrame(frame.data(), static_cast<unsigned>(frame.size()));
    EXPECT_EQ(frame, std::vector<short>({50, -50, 16383, -16384, 0, 0, 0}));
}

TEST_F(SoftwareFrames, FullGainLeavesSamplesAlone) {
    installSoftwareCard();
    TestHelper helper;
    std::vector<short> frame = {101, -101, 32767, -32768};
    const std::vector<short> before = frame;
    helper.swRampFrame(frame.data(), 4);
    EXPECT_EQ(frame, before);
    helper.mSwGain.store(1.5f);  // never amplified either
    helper.swRampFrame(frame.data(), 4);
    EXPECT_EQ(frame, before);
}

TEST_F(SoftwareFrames, OnlyCountSamplesChange) {
    installSoftwareCard();
    TestHelper helper;
    helper.applyTrim(40);
    std::vector<short> frame = {1000, 1000, 1000};
    // The count is in samples, not bytes: two of the three are scaled, from 1000 to 100, and the
    // last is untouched.
    helper.swRampFrame(frame.data(), 2);
    const short scaled = static_cast<short>(1000.0f * expectedGain(40));
    EXPECT_EQ(frame, std::vector<short>({scaled, scaled, 1000}));
    // With a count of 0 the pointer must not be dereferenced, even when the gain is below 1.
    helper.swRampFrame(nullptr, 0);
}

}  // namespace
}  // namespace jovtest
