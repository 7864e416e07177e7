// The echo control's side of the daemon connection: the lazy connect, the
// requests it makes and what it does when the daemon drops the connection.
#include <errno.h>
#include <unistd.h>

#include "common/jov_log.h"
#include "echo/echo_dsp_codes.h"
#include "echo/echo_state.h"
#include "echo/echo_texts.h"
#include "jov_adspd.h"
#include "jov_echo_control.h"

namespace jov {
namespace echo {
namespace {

constexpr int kIsConnRetries = 50;
constexpr useconds_t kIsConnRetryMicros = 1000;

// A request the client refused for want of a connection (no table, which
// ours always fills, or no socket) means the connection ended without a
// disconnect callback, as after a caller's adspd_disconnect: the next call
// connects again.
int noteRequestResult(int result) {
    if (result == -EINVAL || result == -ENOTCONN) gAdspdConnected.store(false);
    return result;
}

}  // namespace

int checkAdspdOkLocked() {
    if (gAdspdConnected.load()) return 1;
    JOV_LOGD(kTag, kStale);
    gEcCallbacks.key_value_cb = dsp_key_value_cb;
    gEcCallbacks.disconnect_cb = dsp_disconnect_cb;
    gEcCallbacks.recognition_ctrl_cb = dsp_recog_ctrl_cb;
    runPendingTeardownLocked();  // the dropped connection's teardown comes first
    const uint32_t disconnectsBefore = gAdspdDisconnectCount.load();
    int result = adspd_connect_ver(ADSPD_LIB_VERSION, &gEcCallbacks);
    // The disconnect callback runs before the client closes the dropped
    // socket, so a call right after it finds the client still "connected".
    // The close follows at once; wait for it briefly rather than lose this
    // call's message to the DSP.
    for (int tries = 0; result == -EISCONN && tries < kIsConnRetries; ++tries) {
        usleep(kIsConnRetryMicros);
        result = adspd_connect_ver(ADSPD_LIB_VERSION, &gEcCallbacks);
    }
    if (result == 0) {
        JOV_LOGD(kTag, kConnected);
        gAdspdConnected.store(true);
        // The new connection can be dropped, and its disconnect callback run,
        // before connect returns: then it is down already. Testing after the
        // store, the callback's own store of false comes after either way.
        if (gAdspdDisconnectCount.load() != disconnectsBefore) gAdspdConnected.store(false);
    } else {
        JOV_LOGE(kTag, kConnectError, result);
        gAdspdConnected.store(false);
        gAdspdErrorCount.fetch_add(1);
    }
    return gAdspdConnected.load() ? 1 : 0;
}

int recognitionCtrlLocked(bool pause) {
    if (checkAdspdOkLocked() == 0) return 0;
    const int result = noteRequestResult(
        adspd_recognition_ctrl(pause ? kRecognitionPause : kRecognitionResume, 0));
    if (result != 0) {
        const uint32_t errors = gAdspdErrorCount.fetch_add(1) + 1;
        if (pause) {
            JOV_LOGE(kTag, kPauseError, result, errors);
        } else {
            JOV_LOGE(kTag, kResumeError, result, errors);
        }
        return 0;
    }
    return 1;
}

int sendEcDspLocked(int enable) {
    if (checkAdspdOkLocked() == 0) return 0;
    return tellDspLocked(enable);
}

int tellDspLocked(int enable) {
    return noteRequestResult(adspd_key_value(kEchoControlKey, enable)) == 0 ? 1 : 0;
}

// It never waits for an audio thread's call (which may itself be sending to
// the daemon): the teardown runs here if no call is in progress, else in that
// call.
void onDaemonDisconnect() {
    const uint32_t disconnects = gAdspdDisconnectCount.fetch_add(1) + 1;
    gAdspdConnected.store(false);
    JOV_LOGD(kTag, kDisconnectCallback, disconnects, gAdspdErrorCount.load());
    requestDisconnectTeardown();
}

}  // namespace echo
}  // namespace jov
