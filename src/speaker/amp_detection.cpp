// JovSpeakerHelper::init(): the gain path's detection (amp_probe.cpp), its
// log, and the controls kept when it succeeds.
#include <tinyalsa/asoundlib.h>

#include "common/jov_log.h"
#include "common/scoped_lock.h"
#include "jov_speaker_helper.h"
#include "speaker/amp_probe.h"
#include "speaker/speaker_texts.h"

namespace spk = jov::speaker;

void JovSpeakerHelper::init() {
    // Held throughout, so that two threads never detect at once.
    jov::ScopedLock lock(&mLock);
    if (mRampType != RAMP_UNKNOWN) return;

    const spk::AmpProbe probe = spk::probeAmplifier();
    for (int i = 0; i < probe.noteCount; ++i) JOV_LOGD(spk::kTag, "%s", probe.notes[i]);

    if (probe.failure != nullptr) {
        // The helper keeps no mixer and no control, and detects afresh at the
        // next speakerOn.
        JOV_LOGE(spk::kTag, "%s", probe.failure);
        if (probe.mixer != nullptr) mixer_close(probe.mixer);
        mRampType = RAMP_UNKNOWN;
        JOV_LOGE(spk::kTag, spk::kInitFailed);
        return;
    }

    mMixer = probe.mixer;
    mVolumeCtl = probe.volume;
    mVolumeCtlRight = probe.volumeRight;
    mOffloadVolumeCtl = probe.offloadVolume;
    mModeCtl = probe.mode;
    mModeCtlRight = probe.modeRight;
    mRampType = probe.rampType;
    mInitialized = true;
    JOV_LOGD(spk::kTag, spk::kInitOk, spk::gainPathText(mRampType), getConfigName());
}
