// Writes of the helper's mixer controls as the card may describe them: a
// volume of several values (one per channel), a range narrower than the
// values asked for, a write the card refuses. Internal.
#ifndef JOV_SPEAKER_CONTROL_WRITE_H
#define JOV_SPEAKER_CONTROL_WRITE_H

#include <stddef.h>

struct mixer_ctl;

namespace jov {
namespace speaker {

// ALSA carries at most this many values of an integer control at once; a
// control that claims more is written in its first ones.
constexpr unsigned kMaxControlValues = 128;

// `value` moved into the range the control reports, so that a card that
// refuses values outside it still gets the nearest one (for an attenuation,
// the most the control allows) instead of keeping its old level. Unchanged
// when the control reports no usable range (not an integer control, or
// min > max).
int clampToControlRange(const struct mixer_ctl* ctl, int value);

// Sets every value of the control (each channel of a volume) to `value`,
// clamped: value 0 alone (mixer_ctl_set_value) for a control of one value,
// all at once (mixer_ctl_set_array) for more. A refused write, or a control
// that holds no value, is logged (error). Mixer I/O.
void setEveryValue(struct mixer_ctl* ctl, int value);

// mixer_ctl_set_array of `count` values, a refused write logged (error).
void setArrayOrLog(struct mixer_ctl* ctl, const int* values, size_t count);

}  // namespace speaker
}  // namespace jov

#endif  // JOV_SPEAKER_CONTROL_WRITE_H
