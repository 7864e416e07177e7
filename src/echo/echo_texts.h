// Log tag, control names and message texts of the echo control.
#ifndef JOV_ECHO_TEXTS_H
#define JOV_ECHO_TEXTS_H

namespace jov {
namespace echo {

constexpr char kTag[] = "audio_hw_qd";

constexpr char kCtlRateInform[] = "EC_REF_16k Port Config PRI_MI2S_RX";
constexpr char kCtlLoopbackPath[] = "PRI_MI2S_RX Port Mixer QUAT_MI2S_TX";
constexpr char kCtlI2sRate[] = "Primary MI2S SampleRate";
constexpr char kCtlMicBias[] = "Mic Bias3 Enable";

}  // namespace echo
}  // namespace jov

// Format strings stay macros so that -Wformat checks every use.
#define ECHO_MSG_STALE "ADSPD connection is stale.  Reconnecting..."
#define ECHO_MSG_CONNECTED "ADSPD connected successfully"
#define ECHO_MSG_CONNECT_ERROR "Error %i connecting to ADSPD"
#define ECHO_MSG_KEY_VALUE_CB "received key value control callback, status %i"
#define ECHO_MSG_RECOG_CB "received recognition control callback, status %i"
#define ECHO_MSG_DISCONNECT_CB \
    "received DSP disconnect callback (disconnect count %u, error count %u)"
#define ECHO_MSG_PAUSE_ERROR "Error %i pausing DSP recognition (error count %u)"
#define ECHO_MSG_RESUME_ERROR "Error %i resuming DSP recognition (error count %u)"
#define ECHO_MSG_NO_CTL "%s: Could not get ctl for mixer cmd - %s"
#define ECHO_MSG_NO_RATE "%s: Could not get sample rate"
#define ECHO_MSG_RATE_DEFAULT "setting sample rate failed.Using 16K default"
#define ECHO_MSG_RX_OPEN "Failed to open loopback RX PCM: %s"
#define ECHO_MSG_TX_OPEN "Failed to open loopback TX PCM: %s"
// tinyalsa's error text belongs to a handle; this stands in when pcm_open
// returned none at all.
#define ECHO_TEXT_NO_HANDLE "pcm_open returned no handle"
#define ECHO_MSG_NO_MIXER "  Failed to open mixer"
#define ECHO_MSG_OFF_SEND_FAILED "setEchoControl: failed to send ec to DSP"
#define ECHO_MSG_ALREADY_OPEN "pcm is already open, dont re-open"
#define ECHO_MSG_PATH_FAILED "Error setting loopback path in DSP"
#define ECHO_MSG_ON_SEND_FAILED "setEchoControl Failed to send ec to DSP"

#endif  // JOV_ECHO_TEXTS_H
