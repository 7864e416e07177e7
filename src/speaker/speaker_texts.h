// Log tags, message texts and thread names of the speaker helper and its
// proximity listener, each used as it stands.
#ifndef JOV_SPEAKER_TEXTS_H
#define JOV_SPEAKER_TEXTS_H

namespace jov {
namespace speaker {

constexpr char kTag[] = "JovSpeakerHelper";

// Detection.
constexpr char kNoCardsFile[] = "Cannot open /proc/asound/cards file to get sound card info";
constexpr char kCardsUnreadable[] = "Cannot read /proc/asound/cards file to get sound card info";
constexpr char kBoostDetected[] = "Detected NXP speaker boost";
constexpr char kNoMixer[] = "  Failed to open mixer";
constexpr char kNoVolumeCtl[] = "  Failed to open volume control";
constexpr char kDualVolume[] = "  +Dual TFA9890 Volume detected";
constexpr char kNoModeCtl[] = "  Failed to open mode control";
constexpr char kDualMode[] = "  +Dual TFA9890 Mode detected";
constexpr char kBoostReady[] = "    Boost controls initialized Successfully";
constexpr char kNoOffloadCtl[] = "  Failed to open compress offload volume control";
constexpr char kInitFailed[] = "    Failed to initialize mixer controls";
// Format arguments: the gain path's text (below), then the configuration name.
constexpr char kInitOk[] = "SpeakerHelper initialized successfully using %s, %s configuration";

// Texts of the gain paths in kInitOk.
constexpr char kHwGainText[] = "hardware gain control";
constexpr char kSwGainText[] = "software gain control";
constexpr char kNoRampText[] = "no speaker ramp";

// Gain application.
// Format arguments: the control's name, the system's text for the error.
constexpr char kControlWriteFailed[] = "Failed to write %s: %s";
// Format argument: the new offload flag, 0 or 1.
constexpr char kOffloadMode[] = "  mOffloadMode = %d";
// Format arguments: kActivatedText or kDeactivatedText, the filter trim, the
// safety trim.
constexpr char kFilterSwitched[] = "Ringtone filter %s with trim %i (safety is %i)\n";
constexpr char kActivatedText[] = "activated";
constexpr char kDeactivatedText[] = "deactivated";
// Format arguments: the new filter trim, the safety trim.
constexpr char kFilterTrimChanged[] = "Ringtone filter trim changed to %i (safety is %i)\n";

// Safety ramp.
constexpr char kEarpieceReenabled[] =
    "Earpiece re-enabled before safety timeout; ignoring new ON time";
constexpr char kUndetected[] =
    "Failed to determine acoustic safety requirements of current hardware";
// Format argument: the highest volume step, 15.
constexpr char kVolumeTooHigh[] = "Volume setting greater than %i";
// Format argument: the last earpiece use in ms, as unsigned long.
constexpr char kTransientUse[] =
    "rampNeeded = false because last earpiece use was transient (%lu mS)";
constexpr char kRampStart[] = "Safety Ramp Start";
constexpr char kThreadFailed[] = "Safety thread creation failed";
constexpr char kRampCancelled[] = "Safety Ramp Cancelled";
// Format argument: the ramp step reached.
constexpr char kRampComplete[] = "Safety Ramp Complete at step %i";
constexpr char kAllClearReceived[] = "all clear received from proximity sensor";
constexpr char kFarCancel[] = "no near object found.. cancelling ramp";
constexpr char kNearBasicRamp[] = "near object found: execute basic ramp";
constexpr char kSensorEnabled[] = "proximity sensor enabled";
constexpr char kSensorDisabled[] = "proximity sensor disabled";
constexpr char kNoListenerMemory[] = "Unable to allocate proximity sensor listener";

constexpr char kRampThreadName[] = "Safety Ramp";

// The proximity listener.
constexpr char kListenerTag[] = "JovSpeakerHelperProximity";

constexpr char kNoProximitySensor[] = "Unable to find proximity sensor";
constexpr char kNoEventQueue[] = "createEventQueue returned NULL";
constexpr char kNoLooper[] = "Unable to watch the sensor event queue";
constexpr char kListenerRunFailed[] = "could not run audio_sensors_thread";
constexpr char kListenerAlreadyRunning[] = "invalid operation, thread already running?";
// Format argument: the system's text for the read's negated status.
constexpr char kReadEventsFailed[] = "failed to read events: %s";
constexpr char kDistanceOutOfRange[] = "Error: distance out of range [0,100]";
constexpr char kProximityAllClear[] = "proximity callback triggered";
constexpr char kLooperError[] = "Threadloop - Error in proximity sensor";
// The sensor service dropped the event queue's connection (it restarted).
constexpr char kEventQueueHungUp[] = "sensor event queue hung up: proximity sensor lost";
constexpr char kEventQueueFailed[] = "sensor event queue failed: proximity sensor lost";

constexpr char kListenerThreadName[] = "audio_sensors_thread";

}  // namespace speaker
}  // namespace jov

#endif  // JOV_SPEAKER_TEXTS_H
