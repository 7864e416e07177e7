// Log tag, control names and message texts of the echo control, each used as
// it stands.
#ifndef JOV_ECHO_TEXTS_H
#define JOV_ECHO_TEXTS_H

namespace jov {
namespace echo {

constexpr char kTag[] = "audio_hw_qd";

// Mixer controls of the sound card.
constexpr char kCtlRateInform[] = "EC_REF_16k Port Config PRI_MI2S_RX";
constexpr char kCtlLoopbackPath[] = "PRI_MI2S_RX Port Mixer QUAT_MI2S_TX";
constexpr char kCtlI2sRate[] = "Primary MI2S SampleRate";
constexpr char kCtlMicBias[] = "Mic Bias3 Enable";

// The daemon connection.
constexpr char kStale[] = "ADSPD connection is stale.  Reconnecting...";
constexpr char kConnected[] = "ADSPD connected successfully";
// Format argument: adspd_connect_ver's result.
constexpr char kConnectError[] = "Error %i connecting to ADSPD";
// Format argument: the response's status.
constexpr char kKeyValueCallback[] = "received key value control callback, status %i";
// Format argument: the response's status.
constexpr char kRecognitionCallback[] = "received recognition control callback, status %i";
// Format arguments: the disconnect count (this one included), the error count.
constexpr char kDisconnectCallback[] =
    "received DSP disconnect callback (disconnect count %u, error count %u)";
// Format arguments: the request's result, the error count (this one included).
constexpr char kPauseError[] = "Error %i pausing DSP recognition (error count %u)";
constexpr char kResumeError[] = "Error %i resuming DSP recognition (error count %u)";

// Mixer controls and the loopback streams.
// Format arguments: the function's name, the control's name.
constexpr char kNoControl[] = "%s: Could not get ctl for mixer cmd - %s";
// Format argument: the function's name.
constexpr char kNoRate[] = "%s: Could not get sample rate";
constexpr char kRateDefault[] = "setting sample rate failed.Using 16K default";
// Format argument: tinyalsa's error text for the stream (or kNoHandle).
constexpr char kRxOpenFailed[] = "Failed to open loopback RX PCM: %s";
constexpr char kTxOpenFailed[] = "Failed to open loopback TX PCM: %s";
// tinyalsa's error text belongs to a handle; this stands in when pcm_open
// returned none at all.
constexpr char kNoHandle[] = "pcm_open returned no handle";

// set_echo_control.
constexpr char kNoMixer[] = "  Failed to open mixer";
constexpr char kOffSendFailed[] = "setEchoControl: failed to send ec to DSP";
constexpr char kAlreadyOpen[] = "pcm is already open, dont re-open";
constexpr char kPathFailed[] = "Error setting loopback path in DSP";
constexpr char kOnSendFailed[] = "setEchoControl Failed to send ec to DSP";

}  // namespace echo
}  // namespace jov

#endif  // JOV_ECHO_TEXTS_H
