// Mixer controls of card 0 and the loopback streams of the echo reference.
#include <tinyalsa/asoundlib.h>

#include "common/jov_log.h"
#include "echo/echo_state.h"
#include "echo/echo_texts.h"
#include "jov_echo_control.h"

namespace jov {
namespace echo {
namespace {

constexpr unsigned kCard = 0;
constexpr unsigned kLoopbackDevice = 63;
constexpr int kEio = 5;

mixer_ctl* findControl(const char* function, const char* control) {
    mixer_ctl* ctl = gMixer != nullptr ? mixer_get_ctl_by_name(gMixer, control) : nullptr;
    if (ctl == nullptr) JOV_LOGE(kTag, ECHO_MSG_NO_CTL, function, control);
    return ctl;
}

// Opens the playback (RX) or capture (TX) loopback stream into its slot;
// false (logged) when it gave no handle or isn't ready. A handle that isn't
// ready stays in the slot so that the caller's clean-up closes it.
bool openLoopback(bool playback) {
    pcm*& slot = playback ? gLoopbackRx : gLoopbackTx;
    slot = pcm_open(kCard, kLoopbackDevice, playback ? PCM_OUT : PCM_IN, &gLoopbackConfig);
    if (slot != nullptr && pcm_is_ready(slot)) return true;
    const char* error = slot != nullptr ? pcm_get_error(slot) : ECHO_TEXT_NO_HANDLE;
    if (playback) {
        JOV_LOGE(kTag, ECHO_MSG_RX_OPEN, error);
    } else {
        JOV_LOGE(kTag, ECHO_MSG_TX_OPEN, error);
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
        JOV_LOGE(kTag, ECHO_MSG_NO_RATE, "choose_ecref_rate");
        return 0;
    }
    gLoopbackConfig.rate = static_cast<unsigned>(rate);
    return 1;
}

int startLoopbackLocked() {
    runPendingTeardownLocked();  // a drop that came during this call comes first
    if (chooseEcrefRateLocked() == 0) JOV_LOGE(kTag, ECHO_MSG_RATE_DEFAULT);
    if (!openLoopback(true) || !openLoopback(false)) {
        // Close what did open and take the path down. When tinyalsa gave no
        // handle at all there is nothing to close, but the path set for the
        // loopback must not stay up without it.
        const bool anyOpen = gLoopbackRx != nullptr || gLoopbackTx != nullptr;
        stopLoopbackLocked();
        if (!anyOpen) setControlLocked("set_ecref_spkr_control", kCtlLoopbackPath, 0);
        return -kEio;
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

using namespace jov::echo;

extern "C" int set_dsp_rate_inform_control(int value) {
    EchoCall call;
    return setControlLocked("set_dsp_rate_inform_control", kCtlRateInform, value);
}

extern "C" int set_ecref_spkr_control(int value) {
    EchoCall call;
    return setControlLocked("set_ecref_spkr_control", kCtlLoopbackPath, value);
}

extern "C" int set_micbias_control(int value) {
    EchoCall call;
    return setControlLocked("set_micbias_control", kCtlMicBias, value);
}

extern "C" int get_i2s_sample_rate(void) {
    EchoCall call;
    return getI2sSampleRateLocked();
}

extern "C" int choose_ecref_rate(void) {
    EchoCall call;
    return chooseEcrefRateLocked();
}

extern "C" int start_ecref_spkr_lpbk(void) {
    EchoCall call;
    return startLoopbackLocked();
}

extern "C" int stop_ecref_spkr_lpbk(void) {
    EchoCall call;
    return stopLoopbackLocked();
}
