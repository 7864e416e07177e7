// A plain, loop-form model of one output sample, written from the filter's
// definition with explicit table indices (no pointer walking, no unrolling),
// to check the kernels against.
#ifndef JOV_TESTS_RESAMPLER_REFERENCE_MODEL_H
#define JOV_TESTS_RESAMPLER_REFERENCE_MODEL_H

#include <cstdint>

#include "jov_rate_convert.h"

namespace jovtest {

// x points at the history sample that cur designates.
inline int16_t referenceOutput(const int16_t* x, int32_t phase, int32_t s, int groups, int rem,
                               int16_t outGain) {
    const int taps = 8 * groups + rem;
    auto backward = [&](int k) -> int32_t {
        return phase == 0 ? x[-1 - k] * interp_filt[(k + 1) * s]
                          : x[-k] * interp_filt[((s * (phase >> 16)) >> 9) + k * s];
    };
    auto forward = [&](int k) -> int32_t {
        return phase == 0
                   ? x[1 + k] * interp_filt[(k + 1) * s]
                   : x[1 + k] * interp_filt[((s * (((1 << 25) - phase) >> 16)) >> 9) + k * s];
    };
    int32_t acc = phase == 0 ? (x[0] * interp_filt[0]) >> 3 : 0;
    for (int first = 0; first < taps; first += 8) {
        const int last = first + 8 < taps ? first + 8 : taps;
        int32_t partial = 0;
        for (int k = first; k < last; ++k) partial += backward(k) + forward(k);
        acc += partial >> 3;
    }
    const int64_t y = (static_cast<int64_t>(acc) * outGain) >> 24;
    return static_cast<int16_t>(y > 32767 ? 32767 : (y < -32768 ? -32768 : y));
}

}  // namespace jovtest

#endif  // JOV_TESTS_RESAMPLER_REFERENCE_MODEL_H
