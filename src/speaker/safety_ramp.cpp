// The safety ramp: when the loudspeaker comes on loud after earpiece use or
// for a ringtone, a detached thread starts 3 dB above the table attenuation and
// takes the attenuation away one step every 250 ms, holding at the table
// attenuation while the proximity sensor is enabled.
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "common/jov_log.h"
#include "common/normal_thread.h"
#include "common/pacing.h"
#include "common/scoped_lock.h"
#include "jov_speaker_helper.h"
#include "speaker/control_write.h"
#include "speaker/listener_reports.h"
#include "speaker/ramp_threads.h"
#include "speaker/speaker_clock.h"
#include "speaker/speaker_counters.h"
#include "speaker/speaker_texts.h"

namespace spk = jov::speaker;

namespace {

constexpr int kMaxVolumeIndex = 15;
constexpr int kRampStepMs = 250;
// The ramp reaches the table attenuation at this step and holds there while
// the sensor is enabled.
constexpr int kHoldStep = 6;
// A break in earpiece use shorter than this counts as one continuous use.
constexpr uint64_t kEarpieceRestartMs = 2999;
// Seconds after the earpiece went off within which its use still counts.
constexpr double kEarpieceRecentSeconds = 3.0;
// An earpiece use shorter than this was transient.
constexpr uint64_t kTransientUseMs = 500;

uint64_t millis(const struct timeval& t) {
    return static_cast<uint64_t>(static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_usec / 1000);
}

// Elapsed time from a to b, unsigned: a clock that went back gives a time
// longer than any limit.
uint64_t elapsedMs(const struct timeval& from, const struct timeval& to) {
    return millis(to) - millis(from);
}

// What a ramp step leaves its thread to do.
enum class RampStepResult { kSleep, kEnd, kCancelled };

int amplifierMode(JovSpeakerHelper::USECASE_T usecase) {
    switch (usecase) {
        case JovSpeakerHelper::VOICE:
        case JovSpeakerHelper::TTS:
            return 1;
        case JovSpeakerHelper::RINGTONE:
        case JovSpeakerHelper::SONIFICATION:
            return 2;
        default:
            return 0;
    }
}

}  // namespace

void JovSpeakerHelper::earpiecePing(bool on) {
    jov::ScopedLock lock(&mLock);
    if (on == mEarpieceOn) return;
    const struct timeval now = spk::wallClockNow();
    if (on) {
        if (elapsedMs(mEarpieceOffTime, now) > kEarpieceRestartMs) {
            mEarpieceOnTime = now;
        } else {
            JOV_LOGD(spk::kTag, spk::kEarpieceReenabled);
        }
    } else {
        mEarpieceOffTime = now;
    }
    mEarpieceOn = on;
}

void JovSpeakerHelper::speakerOn(int volumeIndex, USECASE_T usecase) {
    init();

    RAMP_TYPE_T rampType;
    struct mixer_ctl* modeCtl;
    struct mixer_ctl* modeCtlRight;
    {
        jov::ScopedLock lock(&mLock);
        rampType = mRampType;
        if (rampType == RAMP_NONE) return;
        if (rampType == RAMP_UNKNOWN) {
            JOV_LOGE(spk::kTag, spk::kUndetected);
            return;
        }
        if (volumeIndex > kMaxVolumeIndex) {
            JOV_LOGE(spk::kTag, spk::kVolumeTooHigh, kMaxVolumeIndex);
            volumeIndex = kMaxVolumeIndex;
        }
        // A negative step is taken as step 0, the quietest.
        if (volumeIndex < 0) volumeIndex = 0;
        mVolumeIndex = volumeIndex;
        // Atomic: getUsecase() reads it without mLock.
        __atomic_store_n(&mUsecase, usecase, __ATOMIC_RELAXED);

        if (!mSpeakerOn && exceedsThreshold()) {
            mSpeakerOn = true;
            mSpeakerOnTime = spk::wallClockNow().tv_sec;
            if (rampNeeded(usecase)) {
                startRamp();
                // A ramp whose thread could not start is no ramp: nothing
                // would ever disable a sensor enabled for it.
                if (mRampActive && (useProxyForRingtone() || !mRingtoneRamp)) {
                    setProximitySensor(SENSOR_ENABLED);
                }
            }
        }
        // Once detection has succeeded the controls never change.
        modeCtl = mModeCtl;
        modeCtlRight = mModeCtlRight;
    }

    if (rampType == RAMP_HW_GAIN) {
        const int mode[2] = {amplifierMode(usecase), volumeIndex};
        spk::setArrayOrLog(modeCtl, mode, 2);
        if (modeCtlRight != nullptr) spk::setArrayOrLog(modeCtlRight, mode, 2);
    }
}

void JovSpeakerHelper::speakerOff() {
    jov::ScopedLock lock(&mLock);
    if (!mSpeakerOn) return;
    mSpeakerOffTime = spk::wallClockNow().tv_sec;
    mSpeakerOn = false;
    cancelRamp();
}

bool JovSpeakerHelper::rampNeeded(USECASE_T usecase) {
    mRingtoneRamp = false;
    if (mEarpieceOn) return true;

    const bool ringtone = mInitialized && usecase == RINGTONE;
    const double sinceEarpieceOff =
        static_cast<double>(mSpeakerOnTime) - static_cast<double>(mEarpieceOffTime.tv_sec);
    if (sinceEarpieceOff > kEarpieceRecentSeconds) {
        mRingtoneRamp = ringtone;
        return ringtone;
    }
    const uint64_t use = elapsedMs(mEarpieceOnTime, mEarpieceOffTime);
    if (use >= kTransientUseMs) return true;
    if (ringtone) {
        mRingtoneRamp = true;
        return true;
    }
    JOV_LOGD(spk::kTag, spk::kTransientUse, static_cast<unsigned long>(use));
    return false;
}

void JovSpeakerHelper::startRamp() {
    if (mRampType != RAMP_HW_GAIN && mRampType != RAMP_SW_GAIN) return;
    JOV_LOGD(spk::kTag, spk::kRampStart);
    // A thread still alive finds at its next step that it is no longer the
    // current one and ends silently.
    mRampActive = false;
    mRampThread = pthread_t();

    const bool counted = spk::rampThreadStarting(this);
    int status = EAGAIN;
    pthread_t thread = pthread_t();
    if (counted && !spk::rampThreadStartMustFail()) {
        status =
            jov::startNormalThread(&thread, safetyThreadEntrance, this, jov::ThreadEnd::kDetached);
    }
    if (status == 0) {
        // The new thread's first step waits for mLock, held here, so it sees
        // its own handle in mRampThread.
        mRampThread = thread;
        mRampActive = true;
        spk::countSpeaker(spk::SpeakerCount::kRampsStarted);
    } else {
        spk::rampThreadEnded(this);
        mRampActive = false;
        JOV_LOGE(spk::kTag, spk::kThreadFailed);
    }
}

void JovSpeakerHelper::cancelRamp() {
    if (!mRampActive) return;
    spk::countSpeaker(spk::SpeakerCount::kRampsCancelled);
    mRampActive = false;
    mSafetyTrim = 0;
    applyTrimUnsafe();
    setProximitySensor(SENSOR_DISABLED);
}

int JovSpeakerHelper::getRampVolume(int step) const {
    const int a = getCurAttenuation();
    int v = a + kHoldStep - step;
    if (step > kHoldStep) v -= (step - kHoldStep) * (a / kHoldStep);
    return v < 0 ? 0 : v;
}

void* JovSpeakerHelper::safetyThreadEntrance(void* arg) {
    auto* helper = static_cast<JovSpeakerHelper*>(arg);
    helper->safetyRamp();
    // Last touch of the helper's bookkeeping; the helper itself is not used.
    spk::rampThreadEnded(helper);
    return nullptr;
}

void JovSpeakerHelper::safetyRamp() {
    prctl(PR_SET_NAME, spk::kRampThreadName, 0, 0, 0);
    int step = 0;
    for (;;) {
        RampStepResult result = RampStepResult::kSleep;
        {
            jov::ScopedLock lock(&mLock);
            if (!pthread_equal(mRampThread, pthread_self())) {
                result = RampStepResult::kEnd;  // superseded: ends silently
            } else if (!mRampActive) {
                result = RampStepResult::kCancelled;
            } else {
                const int v = getRampVolume(step);
                mSafetyTrim = v;
                spk::noteRampStep(step);
                applyTrimUnsafe();
                if (v <= 0) {
                    spk::countSpeaker(spk::SpeakerCount::kRampsCompleted);
                    JOV_LOGD(spk::kTag, spk::kRampComplete, step);
                    mRampActive = false;
                    setProximitySensor(SENSOR_DISABLED);
                    result = RampStepResult::kEnd;
                } else if (mSensorState != SENSOR_ENABLED || step < kHoldStep) {
                    ++step;
                }
            }
        }
        if (result == RampStepResult::kCancelled) JOV_LOGD(spk::kTag, spk::kRampCancelled);
        if (result != RampStepResult::kSleep) return;
        usleep(static_cast<useconds_t>(jov::pacedMs(kRampStepMs)) * 1000);
    }
}

void JovSpeakerHelper::onProximityCallback(int flags) {
    jov::ScopedLock lock(&mLock);
    // A report under way from a listener already disabled belongs to an
    // earlier period of sensor use.
    const void* from = spk::reportingListener();
    if (from != nullptr && from != mSensorListener) return;
    spk::countSpeaker(spk::SpeakerCount::kSensorReports);
    if ((flags & PROXIMITY_ALL_CLEAR) != 0) {
        JOV_LOGD(spk::kTag, spk::kAllClearReceived);
        spk::countSpeaker(spk::SpeakerCount::kAllClearReports);
        // A running ramp goes on past the hold step.
        setProximitySensor(SENSOR_DISABLED);
    } else if (mRingtoneRamp && (flags & PROXIMITY_FIRST_STATE) != 0) {
        if ((flags & PROXIMITY_FAR) != 0) {
            JOV_LOGD(spk::kTag, spk::kFarCancel);
            spk::countSpeaker(spk::SpeakerCount::kCancelledByFarReport);
            cancelRamp();
        } else {
            JOV_LOGD(spk::kTag, spk::kNearBasicRamp);
            setProximitySensor(SENSOR_DISABLED);
        }
    }
}
