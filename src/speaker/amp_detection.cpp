// Detection of the gain path: the TFA9890 amplifier's controls when the sound
// card list names it, software gain otherwise; the offload volume control is
// required on both paths.
#include <tinyalsa/asoundlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/builtin_paths.h"
#include "common/jov_log.h"
#include "common/scoped_lock.h"
#include "common/sound_card.h"
#include "jov_speaker_helper.h"
#include "speaker/speaker_controls.h"
#include "speaker/speaker_texts.h"

namespace spk = jov::speaker;

namespace {

const char* rampTypeText(RAMP_TYPE_T type) {
    switch (type) {
        case RAMP_HW_GAIN:
            return spk::kHwGainText;
        case RAMP_SW_GAIN:
            return spk::kSwGainText;
        case RAMP_NONE:
            return spk::kNoRampText;
        case RAMP_UNKNOWN:
        default:
            return "";
    }
}

// The control of the first name, or else of the second (nullptr: only one).
struct mixer_ctl* controlByName(struct mixer* mixer, const char* name, const char* fallback) {
    struct mixer_ctl* ctl = mixer_get_ctl_by_name(mixer, name);
    if (ctl == nullptr && fallback != nullptr) ctl = mixer_get_ctl_by_name(mixer, fallback);
    return ctl;
}

// What one detection found; it reaches the helper only when all of it was
// found.
struct Found {
    bool amplifier = false;
    struct mixer* mixer = nullptr;
    struct mixer_ctl* volume = nullptr;
    struct mixer_ctl* volumeRight = nullptr;
    struct mixer_ctl* offloadVolume = nullptr;
    struct mixer_ctl* mode = nullptr;
    struct mixer_ctl* modeRight = nullptr;
};

// Looks for the amplifier in the card list and, when it is named, opens card
// 0's mixer and its controls. nullptr, or the message of the step that failed.
const char* findAmplifier(FILE* cards, Found* found) {
    // Read in pieces of at most 79 characters: a marker split across two
    // pieces is not seen.
    char piece[80];
    while (fgets(piece, sizeof(piece), cards) != nullptr) {
        if (strstr(piece, spk::kAmplifierMarker) == nullptr) continue;
        JOV_LOGD(spk::kTag, spk::kBoostDetected);
        found->amplifier = true;
        found->mixer = mixer_open(jov::kSoundCard);
        if (found->mixer == nullptr) return spk::kNoMixer;
        found->volume = controlByName(found->mixer, spk::kVolumeCtl, spk::kVolumeCtlLeft);
        if (found->volume == nullptr) return spk::kNoVolumeCtl;
        found->volumeRight = controlByName(found->mixer, spk::kVolumeCtlRight, nullptr);
        if (found->volumeRight != nullptr) JOV_LOGD(spk::kTag, spk::kDualVolume);
        found->mode = controlByName(found->mixer, spk::kModeCtl, spk::kModeCtlLeft);
        if (found->mode == nullptr) return spk::kNoModeCtl;
        found->modeRight = controlByName(found->mixer, spk::kModeCtlRight, nullptr);
        if (found->modeRight != nullptr) JOV_LOGD(spk::kTag, spk::kDualMode);
        JOV_LOGD(spk::kTag, spk::kBoostReady);
        break;
    }
    return nullptr;
}

// The offload volume control, on the amplifier's mixer or on a mixer opened
// for it. nullptr, or the message of the step that failed.
const char* findOffloadControl(Found* found) {
    if (found->mixer == nullptr) {
        found->mixer = mixer_open(jov::kSoundCard);
        if (found->mixer == nullptr) return spk::kNoMixer;
    }
    found->offloadVolume = controlByName(found->mixer, spk::kOffloadVolumeCtl, nullptr);
    if (found->offloadVolume == nullptr) return spk::kNoOffloadCtl;
    return nullptr;
}

}  // namespace

void JovSpeakerHelper::init() {
    // Held throughout, so that two threads never detect at once.
    jov::ScopedLock lock(&mLock);
    if (mRampType != RAMP_UNKNOWN) return;

    Found found;
    const char* failure = nullptr;
    const std::string cardsPath = jov::builtinPath(jov::BuiltinPath::kSoundCards);
    FILE* cards = fopen(cardsPath.c_str(), "r");
    if (cards == nullptr) {
        failure = spk::kNoCardsFile;
    } else {
        failure = findAmplifier(cards, &found);
        fclose(cards);
    }
    if (failure == nullptr) failure = findOffloadControl(&found);

    if (failure != nullptr) {
        // The helper keeps no mixer and no control, and detects afresh at the
        // next speakerOn.
        JOV_LOGE(spk::kTag, "%s", failure);
        if (found.mixer != nullptr) mixer_close(found.mixer);
        mRampType = RAMP_UNKNOWN;
        JOV_LOGE(spk::kTag, spk::kInitFailed);
        return;
    }

    mMixer = found.mixer;
    mVolumeCtl = found.volume;
    mVolumeCtlRight = found.volumeRight;
    mOffloadVolumeCtl = found.offloadVolume;
    mModeCtl = found.mode;
    mModeCtlRight = found.modeRight;
    mRampType = found.amplifier ? RAMP_HW_GAIN : RAMP_SW_GAIN;
    mInitialized = true;
    JOV_LOGD(spk::kTag, spk::kInitOk, rampTypeText(mRampType), getConfigName());
}
