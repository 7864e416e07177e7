// Detection of the gain path: the TFA9890 amplifier's controls when the sound
// card list names it, software gain otherwise; the offload volume control is
// required on both paths.
#include <tinyalsa/asoundlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/builtin_paths.h"
#include "common/jov_log.h"
#include "jov_speaker_helper.h"
#include "speaker/speaker_controls.h"
#include "speaker/speaker_messages.h"

namespace {

const char* rampTypeText(RAMP_TYPE_T type) {
    switch (type) {
        case RAMP_HW_GAIN:
            return JSH_TEXT_HW_GAIN;
        case RAMP_SW_GAIN:
            return JSH_TEXT_SW_GAIN;
        case RAMP_NONE:
            return JSH_TEXT_NO_RAMP;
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

}  // namespace

void JovSpeakerHelper::init() {
    namespace spk = jov::speaker;
    pthread_mutex_lock(&mLock);
    if (mRampType != RAMP_UNKNOWN) {
        pthread_mutex_unlock(&mLock);
        return;
    }

    FILE* cards = nullptr;
    // Failure steps: log why, close what is open, forget the controls.
    auto fail = [this, &cards](const char* message) {
        JOV_LOGE(JSH_TAG, "%s", message);
        if (cards != nullptr) fclose(cards);
        cards = nullptr;
        if (mMixer != nullptr) mixer_close(mMixer);
        mMixer = nullptr;
        mVolumeCtl = mVolumeCtlRight = mOffloadVolumeCtl = mModeCtl = mModeCtlRight = nullptr;
        mRampType = RAMP_UNKNOWN;
        JOV_LOGE(JSH_TAG, JSH_MSG_INIT_FAILED);
        pthread_mutex_unlock(&mLock);
    };

    const std::string cardsPath = jov::builtinPath(jov::BuiltinPath::kSoundCards);
    cards = fopen(cardsPath.c_str(), "r");
    if (cards == nullptr) return fail(JSH_MSG_NO_CARDS_FILE);

    // Read in pieces of at most 79 characters: a marker split across two
    // pieces is not seen.
    char piece[80];
    while (fgets(piece, sizeof(piece), cards) != nullptr) {
        if (strstr(piece, spk::kAmplifierMarker) == nullptr) continue;
        JOV_LOGD(JSH_TAG, JSH_MSG_BOOST_DETECTED);
        mRampType = RAMP_HW_GAIN;
        mMixer = mixer_open(spk::kCard);
        if (mMixer == nullptr) return fail(JSH_MSG_NO_MIXER);
        mVolumeCtl = controlByName(mMixer, spk::kVolumeCtl, spk::kVolumeCtlLeft);
        if (mVolumeCtl == nullptr) return fail(JSH_MSG_NO_VOLUME_CTL);
        mVolumeCtlRight = controlByName(mMixer, spk::kVolumeCtlRight, nullptr);
        if (mVolumeCtlRight != nullptr) JOV_LOGD(JSH_TAG, JSH_MSG_DUAL_VOLUME);
        mModeCtl = controlByName(mMixer, spk::kModeCtl, spk::kModeCtlLeft);
        if (mModeCtl == nullptr) return fail(JSH_MSG_NO_MODE_CTL);
        mModeCtlRight = controlByName(mMixer, spk::kModeCtlRight, nullptr);
        if (mModeCtlRight != nullptr) JOV_LOGD(JSH_TAG, JSH_MSG_DUAL_MODE);
        JOV_LOGD(JSH_TAG, JSH_MSG_BOOST_READY);
        break;
    }
    fclose(cards);
    cards = nullptr;

    if (mMixer == nullptr) {
        mMixer = mixer_open(spk::kCard);
        if (mMixer == nullptr) return fail(JSH_MSG_NO_MIXER);
    }
    mOffloadVolumeCtl = controlByName(mMixer, spk::kOffloadVolumeCtl, nullptr);
    if (mOffloadVolumeCtl == nullptr) return fail(JSH_MSG_NO_OFFLOAD_CTL);

    if (mRampType == RAMP_UNKNOWN) mRampType = RAMP_SW_GAIN;
    mInitialized = true;
    JOV_LOGD(JSH_TAG, JSH_MSG_INIT_OK, rampTypeText(mRampType), getConfigName());
    pthread_mutex_unlock(&mLock);
}
