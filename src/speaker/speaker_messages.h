// Log tag and message texts of the speaker helper, each used as it stands.
// Macros, so that the printf-style formats stay literals the compiler checks.
#ifndef JOV_SPEAKER_MESSAGES_H
#define JOV_SPEAKER_MESSAGES_H

#define JSH_TAG "JovSpeakerHelper"

// Detection.
#define JSH_MSG_NO_CARDS_FILE "Cannot open /proc/asound/cards file to get sound card info"
#define JSH_MSG_BOOST_DETECTED "Detected NXP speaker boost"
#define JSH_MSG_NO_MIXER "  Failed to open mixer"
#define JSH_MSG_NO_VOLUME_CTL "  Failed to open volume control"
#define JSH_MSG_DUAL_VOLUME "  +Dual TFA9890 Volume detected"
#define JSH_MSG_NO_MODE_CTL "  Failed to open mode control"
#define JSH_MSG_DUAL_MODE "  +Dual TFA9890 Mode detected"
#define JSH_MSG_BOOST_READY "    Boost controls initialized Successfully"
#define JSH_MSG_NO_OFFLOAD_CTL "  Failed to open compress offload volume control"
#define JSH_MSG_INIT_FAILED "    Failed to initialize mixer controls"
// Takes two strings, first the gain path, then the configuration; swapping the arguments would
// still compile.
#define JSH_MSG_INIT_OK "SpeakerHelper initialized successfully using %s, %s configuration"

// Texts of the gain paths in JSH_MSG_INIT_OK.
#define JSH_TEXT_HW_GAIN "hardware gain control"
#define JSH_TEXT_SW_GAIN "software gain control"
#define JSH_TEXT_NO_RAMP "no speaker ramp"

// Gain application.
#define JSH_MSG_OFFLOAD_MODE "  mOffloadMode = %d"
#define JSH_MSG_FILTER_SWITCHED "Ringtone filter %s with trim %i (safety is %i)\n"
#define JSH_TEXT_ACTIVATED "activated"
#define JSH_TEXT_DEACTIVATED "deactivated"
#define JSH_MSG_FILTER_TRIM "Ringtone filter trim changed to %i (safety is %i)\n"

// Safety ramp.
#define JSH_MSG_EARPIECE_REENABLED "Earpiece re-enabled before safety timeout; ignoring new ON time"
#define JSH_MSG_UNDETECTED "Failed to determine acoustic safety requirements of current hardware"
#define JSH_MSG_VOLUME_TOO_HIGH "Volume setting greater than %i"
// The argument must be cast to unsigned long: the measured use is a uint64_t, which is wider than
// %lu on 32-bit builds.
#define JSH_MSG_TRANSIENT "rampNeeded = false because last earpiece use was transient (%lu mS)"
#define JSH_MSG_RAMP_START "Safety Ramp Start"
#define JSH_MSG_THREAD_FAILED "Safety thread creation failed"
// Logged just by a thread that is still the current one; a thread replaced by a newer ramp ends
// without it.
#define JSH_MSG_RAMP_CANCELLED "Safety Ramp Cancelled"
// The step depends on the attenuation. With 12, the volume trim is 12 at step 6, then 9, 6, 3 and
// 0, so the ramp completes at step 10.
#define JSH_MSG_RAMP_COMPLETE "Safety Ramp Complete at step %i"
#define JSH_MSG_ALL_CLEAR "all clear received from proximity sensor"
// Applies to a ringtone ramp whose first sensor state is far.
#define JSH_MSG_FAR_CANCEL "no near object found.. cancelling ramp"
#define JSH_MSG_NEAR_BASIC "near object found: execute basic ramp"
#define JSH_MSG_SENSOR_ENABLED "proximity sensor enabled"
#define JSH_MSG_SENSOR_DISABLED "proximity sensor disabled"

// Name of the ramp thread.
#define JSH_RAMP_THREAD_NAME "Safety Ramp"

#endif  // JOV_SPEAKER_MESSAGES_H
