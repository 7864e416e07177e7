// set_echo_control: moves the echo reference between off, speaker loopback
// and reference without loopback.
#include <tinyalsa/asoundlib.h>

#include "common/jov_log.h"
#include "common/sound_card.h"
#include "echo/echo_state.h"
#include "echo/echo_texts.h"

namespace jov {
namespace echo {
namespace {

constexpr int kRouteSpeaker = 2;
constexpr int kRouteReferenceBit = 4;
constexpr int kBaseI2sRate = 16000;

int setRateInform(int value) JOV_REQUIRES(gEchoLock) {
    return setControlLocked("set_dsp_rate_inform_control", kCtlRateInform, value);
}
int setMicBias(int value) JOV_REQUIRES(gEchoLock) {
    return setControlLocked("set_micbias_control", kCtlMicBias, value);
}

// The DSP must be told when the speaker's I2S rate is known and differs from
// the reference's native 16 kHz.
void informRateIfNotBase() JOV_REQUIRES(gEchoLock) {
    const int rate = getI2sSampleRateLocked();
    if (rate > 0 && rate != kBaseI2sRate) setRateInform(1);
}

}  // namespace

void setEchoControlLocked(int route, int enable) {
    if (gMixer == nullptr) {
        gMixer = mixer_open(kSoundCard);
        if (gMixer == nullptr) {
            JOV_LOGE(kTag, kNoMixer);
            return;
        }
    }

    if (enable == 0) {
        if (sendEcDspLocked(0) == 0) JOV_LOGE(kTag, kOffSendFailed);
        stopLoopbackLocked();
        setRateInform(0);
        setMicBias(0);
        return;
    }

    if (route == kRouteSpeaker) {
        if (gLoopbackRx != nullptr || gLoopbackTx != nullptr) {
            JOV_LOGD(kTag, kAlreadyOpen);
            return;
        }
        if (setControlLocked("set_ecref_spkr_control", kCtlLoopbackPath, 1) == 0) {
            JOV_LOGE(kTag, kPathFailed);
            return;
        }
        informRateIfNotBase();
        startLoopbackLocked();  // a failed start still leaves the reference on
        setMicBias(1);
    } else if ((route & kRouteReferenceBit) != 0) {
        stopLoopbackLocked();
        setMicBias(0);
        informRateIfNotBase();
    } else {
        return;
    }

    if (sendEcDspLocked(1) == 0) JOV_LOGE(kTag, kOnSendFailed);
}

}  // namespace echo
}  // namespace jov
