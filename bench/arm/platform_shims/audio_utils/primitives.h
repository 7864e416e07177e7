// Volume conversions to unsigned fixed point, as the platform resampler uses
// them: u4.12 and u4.28, rounded to nearest, clamped to the format's range.
#ifndef JOV_BENCH_SHIM_AUDIO_UTILS_PRIMITIVES_H
#define JOV_BENCH_SHIM_AUDIO_UTILS_PRIMITIVES_H

#include <stdint.h>

static inline uint16_t u4_12_from_float(float f) {
    const float scale = 4096.0f;
    if (!(f > 0.0f)) return 0;
    if (f >= 65535.0f / scale) return 0xffff;
    return (uint16_t)(f * scale + 0.5f);
}

static inline uint32_t u4_28_from_float(float f) {
    const double scale = 268435456.0;
    if (!(f > 0.0f)) return 0;
    if (f >= 4294967295.0 / scale) return 0xffffffffu;
    return (uint32_t)(f * scale + 0.5);
}

#endif  // JOV_BENCH_SHIM_AUDIO_UTILS_PRIMITIVES_H
