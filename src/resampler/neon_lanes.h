// What the NEON kernel's paths share on vector lanes: the scaling and
// saturation of four accumulators at once.
//
// Only resample_neon.cpp includes this file; it is compiled with NEON.
#ifndef JOV_RESAMPLER_NEON_LANES_H
#define JOV_RESAMPLER_NEON_LANES_H

#include <arm_neon.h>
#include <stdint.h>

#include "resampler/engine_formats.h"

// For the helpers whose sums must stay in registers across the caller's
// loop: out of line, every call would pass and return them through memory.
#define JOV_NEON_INLINE inline __attribute__((always_inline))
// For the frame loops: each on its own, so that the register allocation of
// one loop does not suffer from the code around it.
#define JOV_NEON_FRAME_LOOP __attribute__((noinline))

namespace jov {
namespace resampler {
namespace {

// The gain operand of scaleFour: out_gain << 7 on every lane.
inline int32x4_t outputGain(int16_t outGain) {
    return vdupq_n_s32(static_cast<int32_t>(outGain) * (1 << (31 - kOutputShift)));
}

// (acc * out_gain) >> 24 of four Q24 accumulators, saturated to 16 bits.
// vqdmulh yields (2 * acc * (out_gain << 7)) >> 32, which is (acc * out_gain)
// >> 24 rounded toward minus infinity as the arithmetic shift rounds; it
// saturates only for two operands of -2^31, and the gain operand stays within
// 2^22. The narrowing saturates to 16 bits.
inline int16x4_t scaleFour(int32x4_t acc, int32x4_t gain) {
    return vqmovn_s32(vqdmulhq_s32(acc, gain));
}

}  // namespace
}  // namespace resampler
}  // namespace jov

#endif  // JOV_RESAMPLER_NEON_LANES_H
