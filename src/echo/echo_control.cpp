// set_echo_control: moves the echo reference between off, speaker loopback
// and reference without loopback.
#include <tinyalsa/asoundlib.h>

#include "common/jov_log.h"
#include "echo/echo_state.h"
#include "echo/echo_texts.h"
#include "jov_echo_control.h"

namespace jov {
namespace echo {
namespace {

constexpr unsigned kCard = 0;
constexpr int kRouteSpeaker = 2;
constexpr int kRouteReferenceBit = 4;
constexpr int kBaseI2sRate = 16000;

int setRateInform(int value) {
    return setControlLocked("set_dsp_rate_inform_control", kCtlRateInform, value);
}
int setMicBias(int value) { return setControlLocked("set_micbias_control", kCtlMicBias, value); }

// The DSP must be told when the speaker's I2S rate is known and differs from
// the reference's native 16 kHz.
void informRateIfNotBase() {
    const int rate = getI2sSampleRateLocked();
    if (rate > 0 && rate != kBaseI2sRate) setRateInform(1);
}

}  // namespace
}  // namespace echo
}  // namespace jov

using namespace jov::echo;

extern "C" void set_echo_control(int route, int enable) {
    EchoCall call;
    if (gMixer == nullptr) {
        gMixer = mixer_open(kCard);
        if (gMixer == nullptr) {
            JOV_LOGE(kTag, ECHO_MSG_NO_MIXER);
            return;
        }
    }

    if (enable == 0) {
        if (sendEcDspLocked(0) == 0) JOV_LOGE(kTag, ECHO_MSG_OFF_SEND_FAILED);
        stopLoopbackLocked();
        setRateInform(0);
        setMicBias(0);
        return;
    }

    if (route == kRouteSpeaker) {
        if (gLoopbackRx != nullptr || gLoopbackTx != nullptr) {
            JOV_LOGD(kTag, ECHO_MSG_ALREADY_OPEN);
            return;
        }
        if (setControlLocked("set_ecref_spkr_control", kCtlLoopbackPath, 1) == 0) {
            JOV_LOGE(kTag, ECHO_MSG_PATH_FAILED);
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

    if (sendEcDspLocked(1) == 0) JOV_LOGE(kTag, ECHO_MSG_ON_SEND_FAILED);
}
