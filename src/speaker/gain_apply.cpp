// Turning an attenuation into sound level: the amplifier's volume control or
// the software gain, the ringtone filter and the offload volume.

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>

#include "common/jov_log.h"
#include "common/scoped_lock.h"
#include "jov_speaker_helper.h"
#include "speaker/control_write.h"
#include "speaker/speaker_texts.h"

namespace spk = jov::speaker;

namespace {

constexpr int kMaxTrim = 255;
// Single-precision value close to ln(10) / 20: one unit of trim is 0.5 dB.
constexpr double kNepersPerDb = 0.1151290014386177;
// Offload volumes are linear with 1.0 written as 8192.
constexpr float kOffloadUnity = 8192.0f;

// Truncation toward zero, kept defined for any float the audio module passes:
// NaN gives 0, values beyond the int range saturate.
int truncToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT_MAX;
    if (value <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(value);
}

// Kept inside the control's range: a volume the card refuses would leave the
// offload stream at its old level, during a software ramp without its gain.
void writeOffloadVolume(struct mixer_ctl* ctl, float left, float right) {
    const int volume[2] = {spk::clampToControlRange(ctl, truncToInt(left * kOffloadUnity)),
                           spk::clampToControlRange(ctl, truncToInt(right * kOffloadUnity))};
    spk::setArrayOrLog(ctl, volume, 2);
}

}  // namespace

void JovSpeakerHelper::applyTrimUnsafe() {
    // 64-bit sum: a filter trim near INT_MAX must clamp, not overflow.
    int64_t t = mSafetyTrim;
    if (mRingtoneFilterActive && mUsecase == RINGTONE && mRingtoneFilterTrim >= 0) {
        t += mRingtoneFilterTrim;
    }
    const int trim = static_cast<int>(t < 0 ? 0 : (t > kMaxTrim ? kMaxTrim : t));

    if (mRampType == RAMP_HW_GAIN) {
        // Every value of each control: a volume of one value per channel
        // attenuates all of them.
        spk::setEveryValue(mVolumeCtl, trim);
        if (mVolumeCtlRight != nullptr) spk::setEveryValue(mVolumeCtlRight, trim);
    } else if (mRampType == RAMP_SW_GAIN) {
        const float gain = static_cast<float>(std::exp(trim * -0.5 * kNepersPerDb));
        mSwGain.store(gain, std::memory_order_relaxed);
        if (mOffloadMode) {
            writeOffloadVolume(mOffloadVolumeCtl, mOffloadVolumeLeft * gain,
                               mOffloadVolumeRight * gain);
        }
    }
}

void JovSpeakerHelper::setRingtoneFilterActive(bool active) {
    jov::ScopedLock lock(&mLock);
    mRingtoneFilterActive = active;
    // Also on activation: the ringtone stays silent until a level is set.
    mRingtoneFilterTrim = kMaxTrim;
    applyTrimUnsafe();
    JOV_LOGD(spk::kTag, spk::kFilterSwitched, active ? spk::kActivatedText : spk::kDeactivatedText,
             mRingtoneFilterTrim, mSafetyTrim);
}

void JovSpeakerHelper::setRingtoneFilterTrim(int trim) {
    jov::ScopedLock lock(&mLock);
    if (mRingtoneFilterActive && trim != mRingtoneFilterTrim) {
        mRingtoneFilterTrim = trim;
        applyTrimUnsafe();
        JOV_LOGD(spk::kTag, spk::kFilterTrimChanged, mRingtoneFilterTrim, mSafetyTrim);
    }
}

void JovSpeakerHelper::setOffloadFlag(bool offload) {
    JOV_LOGD(spk::kTag, spk::kOffloadMode, offload ? 1 : 0);
    // The ramp thread reads the flag under mLock.
    jov::ScopedLock lock(&mLock);
    const bool rampStopsWritingOffload =
        mOffloadMode && !offload && mRampActive && mRampType == RAMP_SW_GAIN;
    mOffloadMode = offload;
    // From here on the running ramp leaves the offload control alone: hand it
    // the volume last asked for, which the ramp may not have written yet.
    if (rampStopsWritingOffload && mOffloadVolumeCtl != nullptr) {
        writeOffloadVolume(mOffloadVolumeCtl, mOffloadVolumeLeft, mOffloadVolumeRight);
    }
}

int JovSpeakerHelper::updateOffloadVolume(float left, float right) {
    jov::ScopedLock lock(&mLock);
    if (mOffloadVolumeCtl == nullptr) return -EINVAL;
    mOffloadVolumeLeft = left;
    mOffloadVolumeRight = right;
    // A running software ramp in offload mode writes the volume with its gain
    // at its next step. Outside offload mode it never writes the offload
    // control, so the volume is written now, as without a ramp.
    if (!(mRampActive && mRampType == RAMP_SW_GAIN && mOffloadMode)) {
        writeOffloadVolume(mOffloadVolumeCtl, left, right);
    }
    return 0;
}

void JovSpeakerHelper::swRampFrame(short* samples, unsigned int count) {
    // One relaxed read per call: the playback thread never waits for mLock.
    const float gain = mSwGain.load(std::memory_order_relaxed);
    if (gain >= 1.0f) return;
    for (unsigned int i = 0; i < count; ++i) {
        samples[i] = static_cast<short>(static_cast<float>(samples[i]) * gain);
    }
}
