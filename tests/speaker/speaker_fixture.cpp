/*
 * Prepares the simulated card 0 and the card list file that a speaker test runs against, and
 * undoes the process-wide overrides afterwards. SetUp clears the simulation and the log and
 * redirects the card list path into the test's temporary directory. An install call then fills
 * that file and adds matching controls, which has to happen before a helper is made, since
 * detection happens then.
 */
#include "speaker/speaker_fixture.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "common/builtin_paths.h"
#include "common/pacing.h"
#include "speaker/speaker_clock.h"
#include "speaker/speaker_instance.h"
#include "support/log_capture.h"

namespace jovtest {

const char* const kCardsWithoutAmplifier =
    " 0 [msm8974taikomtp]: msm8974-taiko- - msm8974-taiko-mtp-snd-card\n"
    "                      msm8974-taiko-mtp-snd-card\n";
const char* const kCardsWithAmplifier =
    " 0 [msm8974taikotfa]: msm8974-taiko- - msm8974-taiko-tfa9890-snd-card\n"
    "                      msm8974-taiko-tfa9890-snd-card\n";

JovSpeakerHelper* TestHelper::existingInstance() {
    jov::ScopedLock lock(&mInstanceLock);
    return mInstance;
}

// Holds mInstanceLock throughout, so existingInstance sees the old pointer or null, not one being
// deleted. With no instance the delete does nothing, so repeated calls are fine.
void TestHelper::dropInstance() {
    jov::ScopedLock lock(&mInstanceLock);
    jov::speaker::unpublishInstanceForTest();
    delete mInstance;
    mInstance = nullptr;
}

void SpeakerTest::SetUp() {
    tinyalsa_test::reset();
    clearLog();
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kSoundCards, mDir.file("cards").c_str());
}

void SpeakerTest::TearDown() {
    // Goes first, so that the helper is destroyed while the path, clock and pace overrides still
    // hold.
    TestHelper::dropInstance();
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kSoundCards, nullptr);
    jov::speaker::setWallClockForTest(nullptr);
    jov::setPaceDivisorForTest(1);
}

void SpeakerTest::writeCards(const std::string& contents) {
    jovtest::writeFile(mDir.file("cards"), contents);
}

void SpeakerTest::removeCards() { std::remove(mDir.file("cards").c_str()); }

void SpeakerTest::installSoftwareCard() {
    writeCards(kCardsWithoutAmplifier);
    tinyalsa_test::addCard(0);
    // Two values, each from 0 to 32768 (8192 * 4).
    tinyalsa_test::addControl(0, kOffload, 2, 0, 8192 * 4);
}

void SpeakerTest::installAmplifierCard(bool dual, bool withMode, bool withOffload) {
    writeCards(kCardsWithAmplifier);
    tinyalsa_test::addCard(0);
    if (dual) {
        tinyalsa_test::addControl(0, kVolumeL, 1, 0, 255);
        tinyalsa_test::addControl(0, kVolumeR, 1, 0, 255);
    } else {
        tinyalsa_test::addControl(0, kVolume, 1, 0, 255);
    }
    // dual picks the L/R pair; dual without withMode fails both conditions and adds no mode
    // control.
    if (withMode && dual) {
        tinyalsa_test::addControl(0, kModeL, 2, 0, 15);
        tinyalsa_test::addControl(0, kModeR, 2, 0, 15);
    } else if (withMode) {
        tinyalsa_test::addControl(0, kMode, 2, 0, 15);
    }
    if (withOffload) tinyalsa_test::addControl(0, kOffload, 2, 0, 8192 * 4);
}

std::vector<std::vector<int>> writes(const char* control) {
    return tinyalsa_test::writesTo(0, control);
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int mixerOpens() {
    int n = 0;
    for (const tinyalsa_test::Event& e : tinyalsa_test::events()) {
        // Looks at the kind alone, so an open that failed is counted too.
        if (e.kind == tinyalsa_test::EventKind::kMixerOpen) ++n;
    }
    return n;
}

}  // namespace jovtest
