// The mixer control names the speaker helper uses (on jov::kSoundCard).
#ifndef JOV_SPEAKER_CONTROLS_H
#define JOV_SPEAKER_CONTROLS_H

namespace jov {
namespace speaker {

// Marks the TFA9890 amplifier in the sound card list.
constexpr char kAmplifierMarker[] = "tfa9890";

constexpr char kVolumeCtl[] = "NXP Volume";
constexpr char kVolumeCtlLeft[] = "NXP VolumeL";
constexpr char kVolumeCtlRight[] = "NXP VolumeR";
constexpr char kModeCtl[] = "NXP Mode";
constexpr char kModeCtlLeft[] = "NXP ModeL";
constexpr char kModeCtlRight[] = "NXP ModeR";
constexpr char kOffloadVolumeCtl[] = "Compress Playback 9 Volume";

}  // namespace speaker
}  // namespace jov

#endif  // JOV_SPEAKER_CONTROLS_H
