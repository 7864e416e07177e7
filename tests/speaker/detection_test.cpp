// Detection of the gain path from the sound card list and card 0's controls.
#include <memory>
#include <ostream>
#include <string>

#include "speaker/speaker_fixture.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

using Detection = SpeakerTest;

// Software gain still needs a mixer for the offload volume control, so one mixer stays open even
// though the volume and mode pointers are null.
TEST_F(Detection, CardWithoutAmplifierUsesSoftwareGain) {
    installSoftwareCard();
    TestHelper helper;
    EXPECT_EQ(helper.mRampType, RAMP_SW_GAIN);
    EXPECT_TRUE(helper.mInitialized);
    EXPECT_NE(helper.mOffloadVolumeCtl, nullptr);
    EXPECT_EQ(helper.mVolumeCtl, nullptr);
    EXPECT_EQ(helper.mModeCtl, nullptr);
    EXPECT_EQ(tinyalsa_test::openMixerCount(), 1);
    EXPECT_EQ(countLogged(kTag,
                          "SpeakerHelper initialized successfully using software gain control, "
                          "Front-Speaker Default configuration",
                          kDebug),
              1);
    EXPECT_EQ(countLogged(kTag, "Detected NXP speaker boost"), 0);
}

// A card with single controls fills mVolumeCtl and mModeCtl and leaves both Right pointers null,
// which is how the two layouts can be told apart after detection.
TEST_F(Detection, AmplifierWithSingleControls) {
    installAmplifierCard(/*dual=*/false);
    TestHelper helper;
    EXPECT_EQ(helper.mRampType, RAMP_HW_GAIN);
    EXPECT_TRUE(helper.mInitialized);
    EXPECT_NE(helper.mVolumeCtl, nullptr);
    EXPECT_EQ(helper.mVolumeCtlRight, nullptr);
    EXPECT_NE(helper.mModeCtl, nullptr);
    EXPECT_EQ(helper.mModeCtlRight, nullptr);
    EXPECT_NE(helper.mOffloadVolumeCtl, nullptr);
    EXPECT_EQ(mixerOpens(), 1);  // the amplifier's mixer serves the offload control too
    const std::vector<std::string> expected = {
        "Detected NXP speaker boost",
        "    Boost controls initialized Successfully",
        "SpeakerHelper initialized successfully using hardware gain control, Front-Speaker "
        "Default configuration",
    };
    // The whole list is compared, so an extra, missing or reordered message under this tag fails
    // the test.
    EXPECT_EQ(loggedTexts(kTag), expected);
}

// The card has only left and right controls. All four pointers must be set, with the left controls
// in the fields that otherwise hold the single ones.
TEST_F(Detection, AmplifierWithOnlyLeftRightControlsFindsAllFour) {
    installAmplifierCard(/*dual=*/true);
    TestHelper helper;
    ASSERT_EQ(helper.mRampType, RAMP_HW_GAIN);
    EXPECT_NE(helper.mVolumeCtl, nullptr);
    EXPECT_NE(helper.mVolumeCtlRight, nullptr);
    EXPECT_NE(helper.mModeCtl, nullptr);
    EXPECT_NE(helper.mModeCtlRight, nullptr);
    EXPECT_EQ(countLogged(kTag, "  +Dual TFA9890 Volume detected", kDebug), 1);
    EXPECT_EQ(countLogged(kTag, "  +Dual TFA9890 Mode detected", kDebug), 1);

    // The left controls stand in for the single ones: a trim reaches both sides.
    helper.applyTrim(20);
    EXPECT_EQ(tinyalsa_test::controlValues(0, kVolumeL), std::vector<int>({20}));
    EXPECT_EQ(tinyalsa_test::controlValues(0, kVolumeR), std::vector<int>({20}));
}

// The card gets a left volume control beside its single one. The trim must reach the single
// control once and leave the left one unwritten, or a card offering both would be driven through
// one side.
TEST_F(Detection, SingleControlsArePreferredOverLeftOnes) {
    installAmplifierCard(/*dual=*/false);
    tinyalsa_test::addControl(0, kVolumeL, 1, 0, 255);
    TestHelper helper;
    helper.applyTrim(7);
    EXPECT_EQ(writes(kVolume).size(), 1u);
    EXPECT_TRUE(writes(kVolumeL).empty());
}

TEST_F(Detection, MarkerIsSoughtInPiecesOfAtMost79Characters) {
    installAmplifierCard(/*dual=*/false);
    // One line whose marker lies wholly in the second 79-character piece...
    writeCards(std::string(79, 'x') + "tfa9890\n");
    { TestHelper helper;  EXPECT_EQ(helper.mRampType, RAMP_HW_GAIN); }
    // ...and one that splits it across two pieces, where it is not seen.
    writeCards(std::string(75, 'x') + "tfa9890\n");
    TestHelper helper;
    // Here 75 filler characters leave room for four more, so piece one ends in tfa9 and piece two
    // starts with 890. Neither matches, and software gain is chosen although the amplifier's
    // controls are installed.
    EXPECT_EQ(helper.mRampType, RAMP_SW_GAIN);
}

// One way for detection to fail. The flags choose what is installed before the helper is
// constructed, and message is the error expected from the step that fails.
struct FailureCase {
    const char* name;
    bool amplifier;
    // Read only when amplifier is true; the cases without an amplifier set it to true without
    // effect.
    bool withMode;
    bool withOffload;
    // False empties the fake mixer after the card list is written, so the list can be read but the
    // mixer cannot be opened.
    bool cardPresent;
    const char* message;
};

// GoogleTest finds this overload by argument type and prints the case name in failure output
// instead of the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// SpeakerTest already brings the GoogleTest base class, so only the parameter interface is added
// here.
class DetectionFailure : public SpeakerTest, public ::testing::WithParamInterface<FailureCase> {};

// Whatever step fails, the helper must end in the same state: unknown ramp type, not initialized,
// null pointers and no open mixer. Controls found before the failing step have to be cleared too,
// since they belong to a mixer that is closed again.
TEST_P(DetectionFailure, LogsClosesTheMixerAndStaysUnknown) {
    const FailureCase& c = GetParam();
    if (c.amplifier) {
        installAmplifierCard(/*dual=*/false, c.withMode, c.withOffload);
    } else {
        writeCards(kCardsWithoutAmplifier);
        tinyalsa_test::addCard(0);
        if (c.withOffload) tinyalsa_test::addControl(0, kOffload, 2);
    }
    // This has to come after the installation above, because it removes the card that was just
    // added.
    if (!c.cardPresent) tinyalsa_test::reset();
    TestHelper helper;
    EXPECT_EQ(helper.mRampType, RAMP_UNKNOWN);
    EXPECT_FALSE(helper.mInitialized);
    EXPECT_EQ(helper.mMixer, nullptr);
    EXPECT_EQ(helper.mVolumeCtl, nullptr);
    EXPECT_EQ(helper.mModeCtl, nullptr);
    EXPECT_EQ(helper.mOffloadVolumeCtl, nullptr);
    // This matters most where a control is missing: the mixer was opened to look for it and must
    // be closed on the way out.
    EXPECT_EQ(tinyalsa_test::openMixerCount(), 0);
    // Two errors are expected per case, one naming the failed step and one common line that closes
    // the attempt.
    EXPECT_EQ(countLogged(kTag, c.message, kError), 1);
    EXPECT_EQ(countLogged(kTag, "    Failed to initialize mixer controls", kError), 1);
    EXPECT_FALSE(loggedContaining(kTag, "initialized successfully"));
}

// The last argument turns each case's name into the test suffix, so names must be unique and
// contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Steps, DetectionFailure,
    ::testing::Values(
        FailureCase{"AmplifierWithoutMixer", true, true, true, false, "  Failed to open mixer"},
        FailureCase{"NoAmplifierWithoutMixer", false, true, true, false, "  Failed to open mixer"},
        FailureCase{"AmplifierWithoutModeControl", true, false, true, true,
                    "  Failed to open mode control"},
        FailureCase{"AmplifierWithoutOffloadControl", true, true, false, true,
                    "  Failed to open compress offload volume control"},
        FailureCase{"NoAmplifierWithoutOffloadControl", false, true, false, true,
                    "  Failed to open compress offload volume control"}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return param.param.name; });

// FailureCase has no flag for leaving out the volume control, so the card is put together by hand
// with just the mode and offload controls.
TEST_F(Detection, AmplifierWithoutVolumeControlFails) {
    writeCards(kCardsWithAmplifier);
    tinyalsa_test::addCard(0);
    tinyalsa_test::addControl(0, kMode, 2);
    tinyalsa_test::addControl(0, kOffload, 2);
    TestHelper helper;
    EXPECT_EQ(helper.mRampType, RAMP_UNKNOWN);
    EXPECT_EQ(countLogged(kTag, "  Failed to open volume control", kError), 1);
    EXPECT_EQ(tinyalsa_test::openMixerCount(), 0);
}

// The card and its controls are present and only the list is gone. An empty event log shows that
// detection gave up before trying the mixer.
TEST_F(Detection, MissingCardListFailsWithoutTouchingTheMixer) {
    installSoftwareCard();
    removeCards();
    TestHelper helper;
    EXPECT_EQ(helper.mRampType, RAMP_UNKNOWN);
    EXPECT_EQ(countLogged(kTag, "Cannot open /proc/asound/cards file to get sound card info",
                          kError),
              1);
    EXPECT_EQ(countLogged(kTag, "    Failed to initialize mixer controls", kError), 1);
    EXPECT_TRUE(tinyalsa_test::events().empty());
}

// Detection first runs in the constructor and fails for lack of a mode control. Each speakerOn
// then repeats it until it succeeds, so a control that turns up late is still used.
TEST_F(Detection, FailedDetectionIsTriedAgainAtSpeakerOn) {
    installAmplifierCard(/*dual=*/false, /*withMode=*/false);
    TestHelper helper;
    ASSERT_EQ(helper.mRampType, RAMP_UNKNOWN);

    // Still no mode control: nothing is attenuated and the failure is logged.
    clearLog();
    helper.speakerOn(15, JovSpeakerHelper::MUSIC);
    EXPECT_EQ(countLogged(kTag, "  Failed to open mode control", kError), 1);
    EXPECT_EQ(countLogged(kTag,
                          "Failed to determine acoustic safety requirements of current hardware",
                          kError),
              1);
    // Index 15 and MUSIC were not recorded: speakerOn returns before storing its arguments when
    // detection fails.
    EXPECT_EQ(helper.mVolumeIndex, 0);
    EXPECT_EQ(helper.mUsecase, JovSpeakerHelper::SAFE);

    // The control appears: the next speakerOn detects afresh and goes on.
    tinyalsa_test::addControl(0, kMode, 2, 0, 15);
    clearLog();
    helper.speakerOn(3, JovSpeakerHelper::VOICE);
    EXPECT_EQ(helper.mRampType, RAMP_HW_GAIN);
    EXPECT_TRUE(helper.mInitialized);
    EXPECT_EQ(helper.mVolumeIndex, 3);
    // The pair is the value for the use case, 1 for VOICE, followed by the volume step 3. It is
    // the sole mode write, so the failed call before it wrote none.
    EXPECT_EQ(writes(kMode), std::vector<std::vector<int>>({{1, 3}}));
    // The failed attempts closed their mixers, so only the one from the successful detection is
    // open.
    EXPECT_EQ(tinyalsa_test::openMixerCount(), 1);
}

// The constructor has already detected, so init() and both speakerOn calls must find the work
// done. A repeat would show as a second mixer open or a second success message.
TEST_F(Detection, SuccessIsNeverRepeated) {
    installSoftwareCard();
    TestHelper helper;
    helper.init();
    helper.speakerOn(1, JovSpeakerHelper::MUSIC);
    helper.speakerOn(2, JovSpeakerHelper::MUSIC);
    EXPECT_EQ(mixerOpens(), 1);
    EXPECT_EQ(countLogged(kTag,
                          "SpeakerHelper initialized successfully using software gain control, "
                          "Front-Speaker Default configuration"),
              1);
}

TEST_F(Detection, DestructorClosesTheMixer) {
    installAmplifierCard(/*dual=*/true);
    { TestHelper helper; EXPECT_EQ(tinyalsa_test::openMixerCount(), 1); }
    // The mixer was open inside the block above, so the drop to zero comes from the destructor.
    EXPECT_EQ(tinyalsa_test::openMixerCount(), 0);
}

}  // namespace
}  // namespace jovtest
