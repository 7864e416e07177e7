// The safety ramp: when the loudspeaker comes on loud after earpiece use or
// for a ringtone, a detached thread starts 3 dB above the table attenuation and
// takes the attenuation away one step every 250 ms, holding at the table
// attenuation while the proximity sensor is enabled.
#include <sys/prctl.h>
#include <tinyalsa/asoundlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "common/jov_log.h"
#include "common/pacing.h"
#include "jov_speaker_helper.h"
#include "speaker/listener_reports.h"
#include "speaker/ramp_threads.h"
#include "speaker/speaker_clock.h"
#include "speaker/speaker_messages.h"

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
    pthread_mutex_lock(&mLock);
    if (on != mEarpieceOn) {
        const struct timeval now = jov::speaker::wallClockNow();
        if (on) {
            if (elapsedMs(mEarpieceOffTime, now) > kEarpieceRestartMs) {
                mEarpieceOnTime = now;
            } else {
                JOV_LOGD(JSH_TAG, JSH_MSG_EARPIECE_REENABLED);
            }
        } else {
            mEarpieceOffTime = now;
        }
        mEarpieceOn = on;
    }
    pthread_mutex_unlock(&mLock);
}

void JovSpeakerHelper::speakerOn(int volumeIndex, USECASE_T usecase) {
    init();

    pthread_mutex_lock(&mLock);
    const RAMP_TYPE_T rampType = mRampType;
    if (rampType == RAMP_NONE) {
        pthread_mutex_unlock(&mLock);
        return;
    }
    if (rampType == RAMP_UNKNOWN) {
        pthread_mutex_unlock(&mLock);
        JOV_LOGE(JSH_TAG, JSH_MSG_UNDETECTED);
        return;
    }
    if (volumeIndex > kMaxVolumeIndex) {
        JOV_LOGE(JSH_TAG, JSH_MSG_VOLUME_TOO_HIGH, kMaxVolumeIndex);
        volumeIndex = kMaxVolumeIndex;
    }
    // A negative step is taken as step 0, the quietest.
    if (volumeIndex < 0) volumeIndex = 0;
    mVolumeIndex = volumeIndex;
    mUsecase = usecase;

    if (!mSpeakerOn && exceedsThreshold()) {
        mSpeakerOn = true;
        mSpeakerOnTime = jov::speaker::wallClockNow().tv_sec;
        if (rampNeeded(usecase)) {
            startRamp();
            if (useProxyForRingtone() || !mRingtoneRamp) setProximitySensor(SENSOR_ENABLED);
        }
    }
    // Once detection has succeeded the controls never change.
    struct mixer_ctl* modeCtl = mModeCtl;
    struct mixer_ctl* modeCtlRight = mModeCtlRight;
    pthread_mutex_unlock(&mLock);

    if (rampType == RAMP_HW_GAIN) {
        const int mode[2] = {amplifierMode(usecase), volumeIndex};
        mixer_ctl_set_array(modeCtl, mode, 2);
        if (modeCtlRight != nullptr) mixer_ctl_set_array(modeCtlRight, mode, 2);
    }
}

void JovSpeakerHelper::speakerOff() {
    pthread_mutex_lock(&mLock);
    if (mSpeakerOn) {
        mSpeakerOffTime = jov::speaker::wallClockNow().tv_sec;
        mSpeakerOn = false;
        cancelRamp();
    }
    pthread_mutex_unlock(&mLock);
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
    JOV_LOGD(JSH_TAG, JSH_MSG_TRANSIENT, static_cast<unsigned long>(use));
    return false;
}

void JovSpeakerHelper::startRamp() {
    if (mRampType != RAMP_HW_GAIN && mRampType != RAMP_SW_GAIN) return;
    JOV_LOGD(JSH_TAG, JSH_MSG_RAMP_START);
    // A thread still alive finds at its next step that it is no longer the
    // current one and ends silently.
    mRampActive = false;
    mRampThread = pthread_t();

    jov::speaker::rampThreadStarting(this);
    int status = EAGAIN;
    pthread_t thread = pthread_t();
    if (!jov::speaker::rampThreadStartMustFail()) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        status = pthread_create(&thread, &attr, safetyThreadEntrance, this);
        pthread_attr_destroy(&attr);
    }
    if (status == 0) {
        // The new thread's first step waits for mLock, held here, so it sees
        // its own handle in mRampThread.
        mRampThread = thread;
        mRampActive = true;
    } else {
        jov::speaker::rampThreadEnded(this);
        mRampActive = false;
        JOV_LOGE(JSH_TAG, JSH_MSG_THREAD_FAILED);
    }
}

void JovSpeakerHelper::cancelRamp() {
    if (!mRampActive) return;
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
    jov::speaker::rampThreadEnded(helper);
    return nullptr;
}

void JovSpeakerHelper::safetyRamp() {
    prctl(PR_SET_NAME, JSH_RAMP_THREAD_NAME, 0, 0, 0);
    int step = 0;
    for (;;) {
        pthread_mutex_lock(&mLock);
        if (!pthread_equal(mRampThread, pthread_self())) {
            pthread_mutex_unlock(&mLock);
            return;
        }
        if (!mRampActive) {
            pthread_mutex_unlock(&mLock);
            JOV_LOGD(JSH_TAG, JSH_MSG_RAMP_CANCELLED);
            return;
        }
        const int v = getRampVolume(step);
        mSafetyTrim = v;
        applyTrimUnsafe();
        if (v <= 0) {
            JOV_LOGD(JSH_TAG, JSH_MSG_RAMP_COMPLETE, step);
            mRampActive = false;
            setProximitySensor(SENSOR_DISABLED);
            pthread_mutex_unlock(&mLock);
            return;
        }
        if (mSensorState != SENSOR_ENABLED || step < kHoldStep) ++step;
        pthread_mutex_unlock(&mLock);
        usleep(static_cast<useconds_t>(jov::pacedMs(kRampStepMs)) * 1000);
    }
}

void JovSpeakerHelper::onProximityCallback(int flags) {
    pthread_mutex_lock(&mLock);
    // A report under way from a listener already disabled belongs to an
    // earlier period of sensor use.
    const void* from = jov::speaker::reportingListener();
    if (from != nullptr && from != mSensorListener) {
        pthread_mutex_unlock(&mLock);
        return;
    }
    if ((flags & PROXIMITY_ALL_CLEAR) != 0) {
        JOV_LOGD(JSH_TAG, JSH_MSG_ALL_CLEAR);
        // A running ramp goes on past the hold step.
        setProximitySensor(SENSOR_DISABLED);
    } else if (mRingtoneRamp && (flags & PROXIMITY_FIRST_STATE) != 0) {
        if ((flags & PROXIMITY_FAR) != 0) {
            JOV_LOGD(JSH_TAG, JSH_MSG_FAR_CANCEL);
            cancelRamp();
        } else {
            JOV_LOGD(JSH_TAG, JSH_MSG_NEAR_BASIC);
            setProximitySensor(SENSOR_DISABLED);
        }
    }
    pthread_mutex_unlock(&mLock);
}
