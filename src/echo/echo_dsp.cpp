// The echo control's side of the daemon connection: the lazy connect, the
// requests it makes and the callbacks it registers.
#include <errno.h>
#include <unistd.h>

#include "common/jov_log.h"
#include "echo/echo_state.h"
#include "echo/echo_texts.h"
#include "jov_adspd.h"
#include "jov_echo_control.h"

namespace jov {
namespace echo {
namespace {

constexpr int kRecognitionPause = 2;
constexpr int kRecognitionResume = 3;
constexpr int kEchoControlKey = 2;
constexpr int kIsConnRetries = 50;
constexpr useconds_t kIsConnRetryMicros = 1000;

int recognitionCtrlLocked(bool pause) {
    if (checkAdspdOkLocked() == 0) return 0;
    const int result = adspd_recognition_ctrl(pause ? kRecognitionPause : kRecognitionResume, 0);
    if (result != 0) {
        const uint32_t errors = gAdspdErrorCount.fetch_add(1) + 1;
        if (pause) {
            JOV_LOGE(kTag, ECHO_MSG_PAUSE_ERROR, result, errors);
        } else {
            JOV_LOGE(kTag, ECHO_MSG_RESUME_ERROR, result, errors);
        }
        return 0;
    }
    return 1;
}

}  // namespace

int checkAdspdOkLocked() {
    if (gAdspdConnected.load()) return 1;
    JOV_LOGD(kTag, ECHO_MSG_STALE);
    gEcCallbacks.key_value_cb = dsp_key_value_cb;
    gEcCallbacks.disconnect_cb = dsp_disconnect_cb;
    gEcCallbacks.recognition_ctrl_cb = dsp_recog_ctrl_cb;
    runPendingTeardownLocked();  // the dropped connection's teardown comes first
    const uint32_t disconnectsBefore = gAdspdDisconnectCount.load();
    int result = adspd_connect_ver(2, &gEcCallbacks);
    // The disconnect callback runs before the client closes the dropped
    // socket, so a call right after it finds the client still "connected".
    // The close follows at once; wait for it briefly rather than lose this
    // call's message to the DSP.
    for (int tries = 0; result == -EISCONN && tries < kIsConnRetries; ++tries) {
        usleep(kIsConnRetryMicros);
        result = adspd_connect_ver(2, &gEcCallbacks);
    }
    if (result == 0) {
        JOV_LOGD(kTag, ECHO_MSG_CONNECTED);
        gAdspdConnected.store(true);
        // The new connection can be dropped, and its disconnect callback run,
        // before connect returns: then it is down already. Testing after the
        // store, the callback's own store of false comes after either way.
        if (gAdspdDisconnectCount.load() != disconnectsBefore) gAdspdConnected.store(false);
    } else {
        JOV_LOGE(kTag, ECHO_MSG_CONNECT_ERROR, result);
        gAdspdConnected.store(false);
        gAdspdErrorCount.fetch_add(1);
    }
    return gAdspdConnected.load() ? 1 : 0;
}

int sendEcDspLocked(int enable) {
    if (checkAdspdOkLocked() == 0) return 0;
    return adspd_key_value(kEchoControlKey, enable) == 0 ? 1 : 0;
}

}  // namespace echo
}  // namespace jov

using namespace jov::echo;

extern "C" int check_adspd_ok(void) {
    EchoCall call;
    return checkAdspdOkLocked();
}

extern "C" int pause_dsp(void) {
    EchoCall call;
    return recognitionCtrlLocked(true);
}

extern "C" int resume_dsp(void) {
    EchoCall call;
    return recognitionCtrlLocked(false);
}

extern "C" int send_ec_dsp(int enable) {
    EchoCall call;
    return sendEcDspLocked(enable);
}

extern "C" void dsp_key_value_cb(int status, int32_t /*key*/, int32_t /*value*/) {
    JOV_LOGD(kTag, ECHO_MSG_KEY_VALUE_CB, status);
}

extern "C" void dsp_recog_ctrl_cb(int status) { JOV_LOGD(kTag, ECHO_MSG_RECOG_CB, status); }

// Runs on the daemon client's receive thread. It never waits for an audio
// thread's call (which may itself be sending to the daemon): the teardown runs
// here if no call is in progress, else as that call finishes.
extern "C" void dsp_disconnect_cb(void) {
    const uint32_t disconnects = gAdspdDisconnectCount.fetch_add(1) + 1;
    gAdspdConnected.store(false);
    JOV_LOGD(kTag, ECHO_MSG_DISCONNECT_CB, disconnects, gAdspdErrorCount.load());
    requestDisconnectTeardown();
}
