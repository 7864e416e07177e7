// The card list and the amplifier detection as jovaudio-check reports them:
// the outcome, and the very texts, of the speaker helper's own detection on
// the same card; with --write, each control found taking its own values.
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/scoped_lock.h"
#include "jov_speaker_helper.h"
#include "speaker_check.h"
#include "support/log_capture.h"
#include "tinyalsa_test.h"
#include "tools/check_fixture.h"

namespace jovtest {
namespace {

using jovcheck::Result;
using jovcheck::Status;
using tinyalsa_test::Op;

// The card's description carries the amplifier's name, tfa9890, which is absent from both cards of
// kSoftwareCards; this sends detection down the hardware or the software path.
const char kSingleCards[] = " 0 [phone]: phone - jov-phone-tfa9890-snd-card\n";
const char kSoftwareCards[] =
    " 0 [phone]: phone - jov-phone-snd-card\n"
    " 1 [usb   ]: USB-Audio - USB Headset\n";

// One row of the detection table. The arrange function gets the card list's path and changes the
// list, the simulated mixer or both before the check runs; gainPath is empty for the rows that
// fail.
struct DetectionCase {
    const char* name;
    std::function<void(const std::string& cardsFile)> arrange;
    Status status;
    const char* gainPath;  // the subject when detection succeeds
};

// Cards for the table below, built on the simulated phone.
void singleControls(const std::string& cards) {
    // The reset comes before the additions, as it would otherwise undo them. Card 0 then has one
    // volume and one mode control in place of the left and right pairs.
    tinyalsa_test::reset();
    tinyalsa_test::addCard(0);
    tinyalsa_test::addControl(0, "NXP Volume", 1, 0, 255);
    tinyalsa_test::addControl(0, "NXP Mode", 2, 0, 15);
    tinyalsa_test::addControl(0, "Compress Playback 9 Volume", 2, 0, 32768);
    writeFile(cards, kSingleCards);
}

// A helper whose gain path the test can read.
class DetectingHelper : public JovSpeakerHelper {
public:
    // Takes the helper's own mutex for the read; the value is copied out before the lock is
    // released on return.
    RAMP_TYPE_T rampType() {
        jov::ScopedLock lock(&mLock);
        return mRampType;
    }
};

// A card list that opens but whose reads fail (EISDIR).
void unreadable(const std::string& cards) {
    // mkdir fails with EEXIST while the file is there, so it goes first. A directory can be opened
    // for reading but not read, and that holds for root too, whom permission bits would not stop.
    std::remove(cards.c_str());
    ASSERT_EQ(mkdir(cards.c_str(), 0700), 0);
}

// The name limits the failure to lookups of this one control; the others are still found. Calls
// add up, so a test can make several controls missing.
void missing(const char* control) {
    tinyalsa_test::failOperation(Op::kGetCtlByName, -1, 5, control);
}

// CheckTest is already the fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second testing::Test base.
class SpeakerCheck : public CheckTest, public ::testing::WithParamInterface<DetectionCase> {};

// The helper's own detection, on a helper made for the purpose, against the
// check's report of it.
TEST_P(SpeakerCheck, ReportsWhatTheHelperReachesWithItsTexts) {
    GetParam().arrange(cardsFile());
    const Result result = only(run(jovcheck::checkSpeaker), "speaker.detection");

    // The check has run detection by now. Its log lines and mixer events are dropped, so that what
    // is captured next comes from the helper made here alone.
    clearLog();
    tinyalsa_test::clearEvents();
    std::unique_ptr<DetectingHelper> helper(new DetectingHelper);
    const RAMP_TYPE_T rampType = helper->rampType();
    std::vector<std::string> logged;
    for (const std::string& text : loggedTexts("JovSpeakerHelper")) {
        // Indentation is stripped from the helper's texts, since the report quotes them without
        // it.
        logged.push_back(text.substr(text.find_first_not_of(' ')));
    }
    // The texts are already copied, so anything the helper logs while being destroyed stays out of
    // the comparison.
    helper.reset();

    EXPECT_EQ(result.status, GetParam().status) << result.reason;
    // Holds in both directions: the check says OK exactly when the helper settled on a gain path.
    EXPECT_EQ(result.status == Status::kOk, rampType != RAMP_UNKNOWN);
    EXPECT_EQ(result.subject, GetParam().gainPath);
    // Compares whole vectors: the report must quote the same texts, in the same order and number,
    // as the helper logged.
    EXPECT_EQ(quotedTexts(result.reason), logged) << result.reason;
}

const DetectionCase kDetectionCases[] = {
    {"PhoneWithLeftAndRightControls", [](const std::string&) {}, Status::kOk,
     "hardware gain control"},
    {"SingleControls", [](const std::string& cards) { singleControls(cards); }, Status::kOk,
     "hardware gain control"},
    {"NoAmplifierNamed", [](const std::string& cards) { writeFile(cards, kSoftwareCards); },
     Status::kOk, "software gain control"},
    {"NoCardList", [](const std::string& cards) { std::remove(cards.c_str()); }, Status::kFail, ""},
    {"CardListUnreadable", [](const std::string& cards) { unreadable(cards); }, Status::kFail, ""},
    {"NoMixer", [](const std::string&) { tinyalsa_test::failOperation(Op::kMixerOpen, 2); },
     Status::kFail, ""},
    {"NoVolume",
     [](const std::string&) {
         // Both names have to fail: the SingleControls row shows that detection also succeeds with
         // the plain "NXP Volume", so losing the left control alone would not prove the point.
         missing("NXP VolumeL");
         missing("NXP Volume");
     },
     Status::kFail, ""},
    {"NoMode",
     [](const std::string&) {
         // As with the volume, the plain "NXP Mode" would otherwise stand in for the missing left
         // one.
         missing("NXP ModeL");
         missing("NXP Mode");
     },
     Status::kFail, ""},
    {"NoOffloadVolume", [](const std::string&) { missing("Compress Playback 9 Volume"); },
     Status::kFail, ""},
    {"SoftwarePathWithoutMixer",
     [](const std::string& cards) {
         // The software path needs the mixer as well: the same card list succeeds in
         // NoAmplifierNamed, and only the failing open makes the difference.
         writeFile(cards, kSoftwareCards);
         tinyalsa_test::failOperation(Op::kMixerOpen, 2);
     },
     Status::kFail, ""},
};

INSTANTIATE_TEST_SUITE_P(Cards, SpeakerCheck, ::testing::ValuesIn(kDetectionCases),
                         [](const ::testing::TestParamInfo<DetectionCase>& param) {
                             // The name becomes part of the test's name, so each row needs its
                             // own, made of letters, digits and underscores only.
                             return std::string(param.param.name);
                         });

using SpeakerCheckDetails = CheckTest;

TEST_F(SpeakerCheckDetails, NamesEveryControlLookedUp) {
    missing("NXP ModeL");
    missing("NXP Mode");
    const Result result = only(run(jovcheck::checkSpeaker), "speaker.detection");
    // rfind from position 0 that gives 0 means "starts with"; the quoted log texts after the
    // semicolon are left open. "NXP Volume" is listed as missing without being made so, as the
    // phone has the left and right pair.
    EXPECT_EQ(result.reason.rfind("the card list names the amplifier, but detection fails: "
                                  "NXP VolumeL, NXP VolumeR found (NXP Volume, NXP Mode, NXP "
                                  "ModeL missing); ",
                                  0),
              0u)
        << result.reason;
}

TEST_F(SpeakerCheckDetails, ListsTheCards) {
    writeFile(cardsFile(), kSoftwareCards);
    // The padding in "[usb   ]" is trimmed, and only the text after " - " is kept as the
    // description.
    EXPECT_EQ(only(run(jovcheck::checkSpeaker), "card.list").reason,
              "2 cards: 0 [phone] jov-phone-snd-card, 1 [usb] USB Headset");
    // A list that says there are no cards is a warning; the file missing altogether, below, is a
    // failure.
    writeFile(cardsFile(), "--- no soundcards ---\n");
    EXPECT_EQ(only(run(jovcheck::checkSpeaker), "card.list").status, Status::kWarn);
    std::remove(cardsFile().c_str());
    const Result missingList = only(run(jovcheck::checkSpeaker), "card.list");
    EXPECT_EQ(missingList.status, Status::kFail);
    EXPECT_EQ(missingList.subject, cardsFile());
}

// A read error is a failure, never an empty list.
TEST_F(SpeakerCheckDetails, CardListThatCantBeReadFails) {
    unreadable(cardsFile());
    const jovcheck::Report report = run(jovcheck::checkSpeaker);
    const Result list = only(report, "card.list");
    EXPECT_EQ(list.status, Status::kFail);
    EXPECT_EQ(list.reason,
              "opens but can't be read (Is a directory); the speaker helper logs \"Cannot read "
              "/proc/asound/cards file to get sound card info\"")
        << list.reason;
    EXPECT_EQ(only(report, "speaker.detection").status, Status::kFail);
}

// A volume of one value per channel is written in all of them, as the helper
// writes its trims.
TEST_F(SpeakerCheckDetails, WriteExerciseTakesEveryValueOfAVolume) {
    // The control gets two values, both 3, within 0 to 255.
    tinyalsa_test::addControl(0, "NXP VolumeL", 2, 0, 255, 3);
    const jovcheck::Report report = run(jovcheck::checkSpeaker, /*write=*/true);
    EXPECT_EQ(only(report, "card.write", "NXP VolumeL").reason,
              "takes its values 3, 3 written back as the library writes it");
    // One write carrying both values is expected; two writes, or one of a single value, would not
    // match.
    EXPECT_EQ(tinyalsa_test::writesTo(0, "NXP VolumeL"), std::vector<std::vector<int>>({{3, 3}}));
}

// The write exercise's outcomes on the amplifier's controls.
TEST_F(SpeakerCheckDetails, WriteExerciseReportsEachControlsFailure) {
    // Error 5 is EIO, which gives the "Input/output error" in the reasons below. ModeL fails on
    // its write and VolumeR already on its read, so the two give different texts.
    tinyalsa_test::failOperation(Op::kSetArray, 1, 5, "NXP ModeL");
    tinyalsa_test::failOperation(Op::kGetValue, 1, 5, "NXP VolumeR");
    // The offload volume reads back changed, as if something else wrote it.
    tinyalsa_test::setControlValue(0, "Compress Playback 9 Volume", 1, 100);
    bool written = false;
    // The first time a write to the offload volume is seen, the hook changes value 0 from 8192 to
    // 7. The flag lets it do so once only; otherwise it would also spoil the second write, which
    // must restore 8192.
    tinyalsa_test::setReturnHook([&written] {
        if (!written && !tinyalsa_test::writesTo(0, "Compress Playback 9 Volume").empty()) {
            written = true;
            tinyalsa_test::setControlValue(0, "Compress Playback 9 Volume", 0, 7);
        }
    });
    const jovcheck::Report report = run(jovcheck::checkSpeaker, /*write=*/true);
    // The hook holds a reference to a local variable, so it has to be gone before the test
    // returns.
    tinyalsa_test::setReturnHook(nullptr);

    EXPECT_EQ(only(report, "card.write", "NXP VolumeL").status, Status::kOk);
    EXPECT_EQ(only(report, "card.write", "NXP VolumeR").reason,
              "value 0 can't be read: Input/output error");
    EXPECT_EQ(only(report, "card.write", "NXP ModeL").reason,
              "refuses the write of 0, 0: Input/output error");
    EXPECT_EQ(only(report, "card.write", "NXP ModeR").status, Status::kOk);
    EXPECT_EQ(only(report, "card.write", "Compress Playback 9 Volume").reason,
              "reads back 7, 100 after 8192, 100 was written (written again)");
    // The failure is still reported, but the control ends with the values it had before the
    // exercise.
    EXPECT_EQ(tinyalsa_test::controlValues(0, "Compress Playback 9 Volume"),
              std::vector<int>({8192, 100}));
    // The three are VolumeR, ModeL and the offload volume: one control's failure neither stops the
    // others nor adds a failure elsewhere.
    EXPECT_EQ(report.count(Status::kFail), 3);
}

}  // namespace
}  // namespace jovtest
