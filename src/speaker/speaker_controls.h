// The sound card and mixer control names the speaker helper uses.
#ifndef JOV_SPEAKER_CONTROLS_H
#define JOV_SPEAKER_CONTROLS_H

namespace jov {
namespace speaker {

constexpr unsigned kCard = 0;

// Marks the TFA9890 amplifier in the sound card list.
constexpr const char* kAmplifierMarker = "tfa9890";

constexpr const char* kVolumeCtl = "NXP Volume";
constexpr const char* kVolumeCtlLeft = "NXP VolumeL";
constexpr const char* kVolumeCtlRight = "NXP VolumeR";
constexpr const char* kModeCtl = "NXP Mode";
constexpr const char* kModeCtlLeft = "NXP ModeL";
constexpr const char* kModeCtlRight = "NXP ModeR";
constexpr const char* kOffloadVolumeCtl = "Compress Playback 9 Volume";

}  // namespace speaker
}  // namespace jov

#endif  // JOV_SPEAKER_CONTROLS_H
