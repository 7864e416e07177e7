// Mixer controls of the sound card and the loopback streams of the echo
// reference.
#include <errno.h>
#include <tinyalsa/asoundlib.h>

#include "common/jov_log.h"
#include "common/sound_card.h"
#include "echo/echo_state.h"
#include "echo/echo_texts.h"

namespace jov {
namespace echo {
namespace {

mixer_ctl* findControl(const char* function, const char* control) JOV_REQUIRES(gEchoLock) {
    mixer_ctl* ctl = gMixer != nullptr ? mixer_get_ctl_by_name(gMixer, control) : nullptr;
    if (ctl == nullptr) JOV_LOGE(kTag, kNoControl, function, control);
    return ctl;
}

// Opens the playback (RX) or capture (TX) loopback stream into its slot;
// false (logged) when it gave no handle or isn't ready. A handle that isn't
// ready stays in the slot so that the caller's clean-up closes it.
bool openLoopback(bool playback) JOV_REQUIRES(gEchoLock) {
    pcm*& slot = playback ? gLoopbackRx : gLoopbackTx;
    slot = pcm_open(kSoundCard, kEchoLoopbackDevice, playback ? PCM_OUT : PCM_IN, &gLoopbackConfig);
    if (slot != nullptr && pcm_is_ready(slot)) return true;
    const char* error = slot != nullptr ? pcm_get_error(slot) : kNoHandle;
    if (playback) {
        JOV_LOGE(kTag, kRxOpenFailed, error);
    } else {
        JOV_LOGE(kTag, kTxOpenFailed, error);
    }
    return false;
}

}  // namespace

int setControlLocked(const char* function, const char* control, int value) {
    mixer_ctl* ctl = findControl(function, control);
    if (ctl == nullptr) return 0;
    mixer_ctl_set_value(ctl, 0, value);  // the result is not part of the answer
    return 1;
}

int getI2sSampleRateLocked() {
    mixer_ctl* ctl = findControl("get_i2s_sample_rate", kCtlI2sRate);
    return ctl != nullptr ? mixer_ctl_get_value(ctl, 0) : 0;
}

int chooseEcrefRateLocked() {
    const int rate = getI2sSampleRateLocked();
    // A failed read (tinyalsa's negative error) is no rate either.
    if (rate <= 0) {
        JOV_LOGE(kTag, kNoRate, "choose_ecref_rate");
        return 0;
    }
    gLoopbackConfig.rate = static_cast<unsigned>(rate);
    return 1;
}

int startLoopbackLocked() {
    if (chooseEcrefRateLocked() == 0) JOV_LOGE(kTag, kRateDefault);
    if (!openLoopback(true) || !openLoopback(false)) {
        // Close what did open and take the path down. When tinyalsa gave no
        // handle at all there is nothing to close, but the path set for the
        // loopback must not stay up without it.
        const bool anyOpen = gLoopbackRx != nullptr || gLoopbackTx != nullptr;
        stopLoopbackLocked();
        if (!anyOpen) setControlLocked("set_ecref_spkr_control", kCtlLoopbackPath, 0);
        return -EIO;
    }
    pcm_start(gLoopbackRx);
    pcm_start(gLoopbackTx);
    return 0;
}

int stopLoopbackLocked() {
    if (gLoopbackRx == nullptr && gLoopbackTx == nullptr) return 0;
    if (gLoopbackTx != nullptr) pcm_close(gLoopbackTx);
    if (gLoopbackRx != nullptr) pcm_close(gLoopbackRx);
    gLoopbackTx = nullptr;
    gLoopbackRx = nullptr;
    return setControlLocked("set_ecref_spkr_control", kCtlLoopbackPath, 0);
}

}  // namespace echo
}  // namespace jov
