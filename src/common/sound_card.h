// The sound card the library drives: the phone's only card, number 0. The
// speaker helper's amplifier controls and the echo reference's controls and
// loopback streams all live on it.
#ifndef JOV_COMMON_SOUND_CARD_H
#define JOV_COMMON_SOUND_CARD_H

namespace jov {

constexpr unsigned int kSoundCard = 0;

// The card's PCM device of the echo reference's loopback streams (playback
// and capture).
constexpr unsigned int kEchoLoopbackDevice = 63;

}  // namespace jov

#endif  // JOV_COMMON_SOUND_CARD_H
