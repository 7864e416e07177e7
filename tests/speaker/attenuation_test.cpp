// Attenuation tables, the threshold and the simple getters.
#include <ostream>
#include <vector>

#include "speaker/speaker_fixture.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

using Usecase = JovSpeakerHelper::USECASE_T;

// Copies 16 entries, one for each volume step from 0 to 15, so the pointer must lead to at least
// that many.
std::vector<int> table(const int* t) { return std::vector<int>(t, t + 16); }

using Attenuation = SpeakerTest;

// Ring and music hold equal values but must be two separate arrays, hence the pointer comparison
// at the end. Their first two entries are -1, where the voice table starts with 0 and 5.
TEST_F(Attenuation, TablesHoldTheSteps) {
    installSoftwareCard();
    TestHelper helper;
    EXPECT_EQ(table(helper.getVoiceVolTable()),
              std::vector<int>({0, 5, 9, 17, 22, 24, 24, 25, 26, 26, 26, 26, 26, 26, 26, 26}));
    const std::vector<int> ringAndMusic = {-1, -1, 6,  17, 22, 24, 24, 25,
                                           25, 26, 26, 26, 26, 26, 26, 26};
    EXPECT_EQ(table(helper.getRingVolTable()), ringAndMusic);
    EXPECT_EQ(table(helper.getMusicVolTable()), ringAndMusic);
    EXPECT_NE(helper.getRingVolTable(), helper.getMusicVolTable());
}

struct ThresholdCase {
    // An int and not the enum, so that cases can use values outside it, such as 7 and -1.
    int usecase;
    int step;
    int attenuation;
    bool exceeds;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ThresholdCase.
void PrintTo(const ThresholdCase& c, std::ostream* os) {
    *os << "usecase" << c.usecase << "_step" << c.step;
}

class Threshold : public SpeakerTest, public ::testing::WithParamInterface<ThresholdCase> {};

// Writes the fields directly instead of calling speakerOn(), which would limit the step first.
// Steps such as -5 and 1000 therefore reach the table lookup itself.
TEST_P(Threshold, FollowsTheTableOfTheUsecase) {
    installSoftwareCard();
    TestHelper helper;
    const ThresholdCase& c = GetParam();
    helper.mUsecase = static_cast<Usecase>(c.usecase);
    helper.mVolumeIndex = c.step;
    EXPECT_EQ(helper.getCurAttenuation(), c.attenuation);
    EXPECT_EQ(helper.exceedsThreshold(), c.exceeds);
}

// The attenuation alone does not decide the result: VOICE at step 0 and SAFE both give 0, yet only
// VOICE exceeds the threshold. TTS at step 1 gives 5, which shows the voice table, since the ring
// and music tables hold -1 there. SONIFICATION at step 3 gives 17, which all three tables share,
// so that case does not tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Steps, Threshold,
    ::testing::Values(ThresholdCase{JovSpeakerHelper::MUSIC, 1, -1, false},
                      ThresholdCase{JovSpeakerHelper::MUSIC, 2, 6, true},
                      ThresholdCase{JovSpeakerHelper::MUSIC, 15, 26, true},
                      ThresholdCase{JovSpeakerHelper::VOICE, 0, 0, true},
                      ThresholdCase{JovSpeakerHelper::VOICE, 8, 26, true},
                      ThresholdCase{JovSpeakerHelper::TTS, 1, 5, true},
                      ThresholdCase{JovSpeakerHelper::RINGTONE, 0, -1, false},
                      ThresholdCase{JovSpeakerHelper::RINGTONE, 8, 25, true},
                      ThresholdCase{JovSpeakerHelper::SONIFICATION, 3, 17, true},
                      ThresholdCase{JovSpeakerHelper::SAFE, 15, 0, false},
                      ThresholdCase{JovSpeakerHelper::SAFE, 0, 0, false},
                      ThresholdCase{7, 2, 6, true},     // unknown use cases read the music table
                      ThresholdCase{-1, 1, -1, false},
                      // Steps outside the tables read the nearest one.
                      ThresholdCase{JovSpeakerHelper::VOICE, -5, 0, true},
                      ThresholdCase{JovSpeakerHelper::MUSIC, -1, -1, false},
                      ThresholdCase{JovSpeakerHelper::VOICE, 1000, 26, true},
                      ThresholdCase{JovSpeakerHelper::MUSIC, INT32_MIN, -1, false}));

TEST_F(Attenuation, NegativeVolumeStepCountsAsStep0) {
    installAmplifierCard(/*dual=*/false);
    TestHelper helper;
    helper.speakerOn(-3, JovSpeakerHelper::TTS);
    EXPECT_EQ(helper.mVolumeIndex, 0);
    EXPECT_EQ(helper.getCurAttenuation(), 0);
    EXPECT_TRUE(helper.mSpeakerOn);  // the voice table protects step 0
    // Each write to the control is a pair of mode and volume step. TTS gives mode 1, and the step
    // is the corrected 0, not -3.
    EXPECT_EQ(writes(kMode), std::vector<std::vector<int>>({{1, 0}}));
    // Raising a negative step to 0 is silent; lowering one above 15 is logged.
    EXPECT_FALSE(loggedContaining(kTag, "Volume setting greater than"));
}

TEST_F(Attenuation, StepAbove15IsLoggedAndTakenAs15) {
    installAmplifierCard(/*dual=*/false);
    TestHelper helper;
    // 16 is the first step past the end of the 16-entry tables.
    helper.speakerOn(16, JovSpeakerHelper::RINGTONE);
    EXPECT_EQ(countLogged(kTag, "Volume setting greater than 15", kError), 1);
    EXPECT_EQ(helper.mVolumeIndex, 15);
    // RINGTONE gives mode 2, and the step written is the limited 15. Only the first write is
    // compared.
    EXPECT_EQ(writes(kMode).front(), std::vector<int>({2, 15}));
    helper.speakerOff();
}

// On a dual card the left and right amplifiers have a control each, and both must receive the same
// writes in the same order.
TEST_F(Attenuation, AmplifierModeFollowsTheUsecase) {
    installAmplifierCard(/*dual=*/true);
    TestHelper helper;
    struct Case {
        int usecase;
        int mode;
    };
    // Ends up as {0, 1} three times: MUSIC, SAFE and the unknown use case 9 all give mode 0, and
    // each call writes even when the mode has not changed.
    std::vector<std::vector<int>> expected;
    // MUSIC at step 1 stays below the threshold: only the mode is written.
    for (const Case& c : {Case{JovSpeakerHelper::MUSIC, 0}, Case{JovSpeakerHelper::SAFE, 0},
                          Case{9, 0}}) {
        helper.speakerOn(1, static_cast<Usecase>(c.usecase));
        expected.push_back({c.mode, 1});
    }
    // speakerOn() does not set this flag below the threshold: MUSIC at step 1 reads -1, and SAFE
    // never exceeds it.
    EXPECT_FALSE(helper.mSpeakerOn);
    EXPECT_EQ(writes(kModeL), expected);
    EXPECT_EQ(writes(kModeR), expected);
}

TEST_F(Attenuation, GettersOfThisConfiguration) {
    installSoftwareCard();
    TestHelper helper;
    EXPECT_STREQ(helper.getConfigName(), "Front-Speaker Default");
    // SAFE is the use case a helper starts with, before any speakerOn().
    EXPECT_EQ(helper.getUsecase(), JovSpeakerHelper::SAFE);
    EXPECT_FALSE(helper.hasStereoSpeakers());
    helper.mUsecase = JovSpeakerHelper::SONIFICATION;
    EXPECT_FALSE(helper.checkBottomSpkOnly());
    EXPECT_TRUE(helper.softwareSafetyRequired());
    EXPECT_TRUE(helper.useProxyForRingtone());
    // Read again after the queries above, which must not change the use case.
    EXPECT_EQ(helper.getUsecase(), JovSpeakerHelper::SONIFICATION);
}

TEST_F(Attenuation, FieldsAfterConstruction) {
    installSoftwareCard();
    // Must come before the helper is constructed, because the constructor looks for the card. With
    // a card present, fields such as mInitialized and mMixer could already differ from their
    // starting values.
    removeCards();  // detection fails and leaves every field as constructed
    TestHelper helper;
    EXPECT_EQ(helper.mSensorListener, nullptr);
    EXPECT_EQ(helper.mRampType, RAMP_UNKNOWN);
    EXPECT_EQ(helper.mSensorState, JovSpeakerHelper::SENSOR_DISABLED);
    EXPECT_FALSE(helper.mInitialized);
    EXPECT_EQ(helper.mUsecase, JovSpeakerHelper::SAFE);
    EXPECT_EQ(helper.mVolumeIndex, 0);
    EXPECT_FALSE(helper.mRampActive);
    EXPECT_EQ(helper.mSafetyTrim, 0);
    EXPECT_FALSE(helper.mSpeakerOn);
    EXPECT_FALSE(helper.mEarpieceOn);
    EXPECT_FALSE(helper.mRingtoneRamp);
    EXPECT_FALSE(helper.mRingtoneFilterActive);
    EXPECT_EQ(helper.mRingtoneFilterTrim, 0);
    // A gain of 1 leaves samples unchanged, so a helper that found no card does not alter the
    // sound through this factor.
    EXPECT_EQ(helper.mSwGain.load(), 1.0f);
    EXPECT_EQ(helper.mOffloadVolumeLeft, 0.0f);
    EXPECT_EQ(helper.mOffloadVolumeRight, 0.0f);
    EXPECT_FALSE(helper.mOffloadMode);
    EXPECT_EQ(helper.mMixer, nullptr);
    EXPECT_EQ(helper.mSpeakerOnTime, 0);
    EXPECT_EQ(helper.mSpeakerOffTime, 0);
    EXPECT_EQ(helper.mEarpieceOnTime.tv_sec, 0);
    EXPECT_EQ(helper.mEarpieceOffTime.tv_usec, 0);
}

TEST_F(Attenuation, UsecaseNamesForTheAudioModule) {
    // Compares six names in order, so renaming or reordering one fails here. An entry added after
    // the sixth would go unnoticed.
    const std::vector<std::string> names(ucstrings, ucstrings + 6);
    EXPECT_EQ(names, std::vector<std::string>(
                         {"MUSIC", "VOICE", "RINGTONE", "SONIFICATION", "TTS", "SAFE"}));
    EXPECT_STREQ(configName, "Front-Speaker Default");
}

}  // namespace
}  // namespace jovtest
