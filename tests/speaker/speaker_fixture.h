// Shared set-up of the speaker helper tests: a simulated card 0 with the
// controls a test asks for, a sound card list in a temporary file, and a
// helper whose fields the tests can read and set.
#ifndef JOV_TESTS_SPEAKER_FIXTURE_H
#define JOV_TESTS_SPEAKER_FIXTURE_H

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "common/scoped_lock.h"
#include "jov_speaker_helper.h"
#include "support/temp_dir.h"
#include "tinyalsa_test.h"

namespace jovtest {

constexpr int kDebug = 3;
constexpr int kError = 6;
constexpr const char* kTag = "JovSpeakerHelper";

constexpr const char* kVolume = "NXP Volume";
constexpr const char* kVolumeL = "NXP VolumeL";
constexpr const char* kVolumeR = "NXP VolumeR";
constexpr const char* kMode = "NXP Mode";
constexpr const char* kModeL = "NXP ModeL";
constexpr const char* kModeR = "NXP ModeR";
constexpr const char* kOffload = "Compress Playback 9 Volume";

// Card lists as the kernel prints them, with and without the amplifier.
extern const char* const kCardsWithoutAmplifier;
extern const char* const kCardsWithAmplifier;

// Opens the helper's fields to the tests. Member pointers formed through this
// class (&TestHelper::mSwGain) apply to any JovSpeakerHelper, the process-wide
// instance included.
class TestHelper : public JovSpeakerHelper {
public:
    using JovSpeakerHelper::mEarpieceOffTime;
    using JovSpeakerHelper::mEarpieceOn;
    using JovSpeakerHelper::mEarpieceOnTime;
    using JovSpeakerHelper::mInitialized;
    using JovSpeakerHelper::mInstanceLock;
    using JovSpeakerHelper::mLock;
    using JovSpeakerHelper::mMixer;
    using JovSpeakerHelper::mModeCtl;
    using JovSpeakerHelper::mModeCtlRight;
    using JovSpeakerHelper::mOffloadMode;
    using JovSpeakerHelper::mOffloadVolumeCtl;
    using JovSpeakerHelper::mOffloadVolumeLeft;
    using JovSpeakerHelper::mOffloadVolumeRight;
    using JovSpeakerHelper::mRampActive;
    using JovSpeakerHelper::mRampThread;
    using JovSpeakerHelper::mRampType;
    using JovSpeakerHelper::mRingtoneFilterActive;
    using JovSpeakerHelper::mRingtoneFilterTrim;
    using JovSpeakerHelper::mRingtoneRamp;
    using JovSpeakerHelper::mSafetyTrim;
    using JovSpeakerHelper::mSensorListener;
    using JovSpeakerHelper::mSensorState;
    using JovSpeakerHelper::mSpeakerOffTime;
    using JovSpeakerHelper::mSpeakerOn;
    using JovSpeakerHelper::mSpeakerOnTime;
    using JovSpeakerHelper::mSwGain;
    using JovSpeakerHelper::mUsecase;
    using JovSpeakerHelper::mVolumeCtl;
    using JovSpeakerHelper::mVolumeCtlRight;
    using JovSpeakerHelper::mVolumeIndex;

    // Sets the safety trim and applies it, as a ramp step does.
    void applyTrim(int safetyTrim) {
        jov::ScopedLock lock(&mLock);
        mSafetyTrim = safetyTrim;
        applyTrimUnsafe();
    }

    // A field read under mLock (safe while a ramp thread runs).
    template <typename T>
    T get(T JovSpeakerHelper::*member) {
        jov::ScopedLock lock(&mLock);
        return this->*member;
    }

    // Runs f with mLock held.
    template <typename F>
    void locked(F f) {
        jov::ScopedLock lock(&mLock);
        f();
    }

    // The process-wide instance, or nullptr when none was made yet.
    static JovSpeakerHelper* existingInstance();
    // Destroys the process-wide instance, so that the next getInstance makes
    // (and detects) afresh.
    static void dropInstance();
};

// A field of any helper.
template <typename T>
T& fieldOf(JovSpeakerHelper* helper, T JovSpeakerHelper::*member) {
    return helper->*member;
}

// Resets the simulated card and the log, points the helper at a temporary
// card list and restores the built-in path, clock and pace afterwards.
class SpeakerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void writeCards(const std::string& contents);
    void removeCards();

    // Card 0 with the offload control: the software path.
    void installSoftwareCard();
    // Card 0 with the amplifier's controls (single or L/R pairs) and, unless
    // told otherwise, the offload control; the card list names the amplifier.
    void installAmplifierCard(bool dual, bool withMode = true, bool withOffload = true);

    TempDir mDir;
};

// Polls `done` every few milliseconds until it holds or `timeoutMs` passed;
// returns its last result. A bound against hangs, not a speed requirement.
template <typename F>
bool waitUntil(F done, int timeoutMs = 20000);

// The values each successful write put into a control of card 0.
std::vector<std::vector<int>> writes(const char* control);
// Number of mixer_open calls recorded.
int mixerOpens();

void sleepMs(int ms);

template <typename F>
bool waitUntil(F done, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 2) {
        if (done()) return true;
        sleepMs(2);
    }
    return done();
}

}  // namespace jovtest

#endif  // JOV_TESTS_SPEAKER_FIXTURE_H
