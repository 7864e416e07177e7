// set_echo_control: moves the echo reference between off, speaker loopback
// and reference without loopback.
#include <tinyalsa/asoundlib.h>

#include "common/jov_log.h"
#include "common/sound_card.h"
#include "echo/echo_counters.h"
#include "echo/echo_state.h"
#include "echo/echo_texts.h"

namespace jov {
namespace echo {
namespace {

constexpr int kRouteSpeaker = 2;
constexpr int kRouteReferenceBit = 4;
constexpr int kBaseI2sRate = 16000;
// A call whose steps a dropped connection's teardown undid does them again;
// a daemon that drops every new connection at once can't keep it going.
constexpr int kEnableAttempts = 3;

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

// The mixer and loopback steps of an enabling call, up to telling the DSP;
// false when the call ends without telling it.
bool enableStepsLocked(int route) JOV_REQUIRES(gEchoLock) {
    if (route == kRouteSpeaker) {
        if (gLoopbackRx != nullptr || gLoopbackTx != nullptr) {
            JOV_LOGD(kTag, kAlreadyOpen);
            return false;
        }
        if (setControlLocked("set_ecref_spkr_control", kCtlLoopbackPath, 1) == 0) {
            countEcho(EchoCount::kFailures);
            JOV_LOGE(kTag, kPathFailed);
            return false;
        }
        informRateIfNotBase();
        startLoopbackLocked();  // a failed start still leaves the reference on
        setMicBias(1);
        return true;
    }
    if ((route & kRouteReferenceBit) != 0) {
        stopLoopbackLocked();
        setMicBias(0);
        informRateIfNotBase();
        return true;
    }
    return false;
}

}  // namespace

void setEchoControlLocked(int route, int enable) {
    if (gMixer == nullptr) {
        gMixer = mixer_open(kSoundCard);
        if (gMixer == nullptr) {
            countEcho(EchoCount::kFailures);
            JOV_LOGE(kTag, kNoMixer);
            return;
        }
    }

    if (enable == 0) {
        countEcho(EchoCount::kDisables);
        if (sendEcDspLocked(0) == 0) {
            countEcho(EchoCount::kFailures);
            JOV_LOGE(kTag, kOffSendFailed);
        }
        stopLoopbackLocked();
        setRateInform(0);
        setMicBias(0);
        return;
    }

    // Telling the DSP may first reconnect, and a connection dropped during
    // the steps has its teardown run before that, undoing them. The DSP must
    // not hear 1 about a reference that was torn down: the steps are done
    // again on the new connection. Without a new connection the drop leaves
    // the reference off, as a drop does.
    countEcho(EchoCount::kEnables);
    for (int attempt = 1;; ++attempt) {
        const uint32_t teardownsBefore = gTeardownCount;
        if (!enableStepsLocked(route)) return;
        const bool connected = checkAdspdOkLocked() != 0;
        if (gTeardownCount == teardownsBefore) {
            if (!connected || tellDspLocked(1) == 0) {
                countEcho(EchoCount::kFailures);
                JOV_LOGE(kTag, kOnSendFailed);
            }
            return;
        }
        if (!connected || attempt == kEnableAttempts) {
            countEcho(EchoCount::kFailures);
            JOV_LOGE(kTag, kOnSendFailed);
            return;
        }
    }
}

}  // namespace echo
}  // namespace jov
