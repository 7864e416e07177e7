// The echo control's C entry points. Each exported function holds the echo
// lock for its whole run (EchoCall) and does its work in the *Locked
// functions; the three callbacks run on the daemon client's receive thread.
#include "common/jov_log.h"
#include "echo/echo_state.h"
#include "echo/echo_texts.h"
#include "jov_echo_control.h"

using namespace jov::echo;

extern "C" {

int check_adspd_ok(void) {
    EchoCall call;
    return checkAdspdOkLocked();
}

int pause_dsp(void) {
    EchoCall call;
    return recognitionCtrlLocked(true);
}

int resume_dsp(void) {
    EchoCall call;
    return recognitionCtrlLocked(false);
}

void set_echo_control(int route, int enable) {
    EchoCall call;
    setEchoControlLocked(route, enable);
}

int send_ec_dsp(int enable) {
    EchoCall call;
    return sendEcDspLocked(enable);
}

int start_ecref_spkr_lpbk(void) {
    EchoCall call;
    return startLoopbackLocked();
}

int stop_ecref_spkr_lpbk(void) {
    EchoCall call;
    return stopLoopbackLocked();
}

int set_dsp_rate_inform_control(int value) {
    EchoCall call;
    return setControlLocked("set_dsp_rate_inform_control", kCtlRateInform, value);
}

int set_ecref_spkr_control(int value) {
    EchoCall call;
    return setControlLocked("set_ecref_spkr_control", kCtlLoopbackPath, value);
}

int set_micbias_control(int value) {
    EchoCall call;
    return setControlLocked("set_micbias_control", kCtlMicBias, value);
}

int get_i2s_sample_rate(void) {
    EchoCall call;
    return getI2sSampleRateLocked();
}

int choose_ecref_rate(void) {
    EchoCall call;
    return chooseEcrefRateLocked();
}

void dsp_key_value_cb(int status, int32_t /*key*/, int32_t /*value*/) {
    JOV_LOGD(kTag, kKeyValueCallback, status);
}

void dsp_recog_ctrl_cb(int status) { JOV_LOGD(kTag, kRecognitionCallback, status); }

void dsp_disconnect_cb(void) { onDaemonDisconnect(); }

}  // extern "C"
