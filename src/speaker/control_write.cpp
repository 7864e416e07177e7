/*
 * Sets a mixer control's values to one level: the count is capped, the level clamped, then written
 * singly or as an array. Failures end in the log alone; callers get no result.
 */
#include "speaker/control_write.h"

#include <tinyalsa/asoundlib.h>

#include <cerrno>
#include <cstring>

#include "common/jov_log.h"
#include "speaker/speaker_texts.h"

namespace jov {
namespace speaker {
namespace {

void logRefused(const struct mixer_ctl* ctl, int result) {
    const char* name = mixer_ctl_get_name(ctl);
    // The sign is flipped because strerror takes a positive errno, so -EINVAL is passed as EINVAL.
    JOV_LOGE(kTag, kControlWriteFailed, name != nullptr ? name : "", strerror(-result));
}

}  // namespace

// With a range of 0 to 100, 120 becomes 100 and -5 becomes 0.
int clampToControlRange(const struct mixer_ctl* ctl, int value) {
    if (mixer_ctl_get_type(ctl) != MIXER_CTL_TYPE_INT) return value;
    const int min = mixer_ctl_get_range_min(ctl);
    const int max = mixer_ctl_get_range_max(ctl);
    if (min > max) return value;  // a malformed range: the card decides
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

void setEveryValue(struct mixer_ctl* ctl, int value) {
    unsigned count = mixer_ctl_get_num_values(ctl);
    // Keeps the fill loop below inside its fixed array.
    if (count > kMaxControlValues) count = kMaxControlValues;
    value = clampToControlRange(ctl, value);
    if (count == 0) {
        logRefused(ctl, -EINVAL);  // nothing to write: the level is not set
        return;
    }
    if (count == 1) {
        const int result = mixer_ctl_set_value(ctl, 0, value);
        if (result < 0) logRefused(ctl, result);
        return;
    }
    int values[kMaxControlValues];
    for (unsigned i = 0; i < count; ++i) values[i] = value;
    setArrayOrLog(ctl, values, count);
}

// Values are neither clamped nor capped here, so that is up to the caller.
void setArrayOrLog(struct mixer_ctl* ctl, const int* values, size_t count) {
    const int result = mixer_ctl_set_array(ctl, values, count);
    if (result < 0) logRefused(ctl, result);
}

}  // namespace speaker
}  // namespace jov
