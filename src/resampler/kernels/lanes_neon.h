// What the NEON kernel's paths share on vector lanes: the scaling and
// saturation of four accumulators at once.
//
// Only resample_neon.cpp includes this file; it is compiled with NEON.
#ifndef JOV_RESAMPLER_KERNELS_LANES_NEON_H
#define JOV_RESAMPLER_KERNELS_LANES_NEON_H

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

// The NEON kernels' compiler workarounds, each in one place with its policy
// per compiler. Both are empty asm statements: no instruction of their own.
//
// keepInRegisters(a[, b]) takes vector values in NEON registers at that point
// of the source, as a statement with side effects that no later load moves
// above: the sums are then computed there, in the order of the source.
//   clang: on. Its scheduler otherwise moves the multiplies towards the end of
//          a block or pass, keeps every row, span and piece they read live
//          until then and spills them to the stack (without it: 48.2 and 49.4
//          instructions per output on the stereo benchmark tasks instead of
//          about 30, 18.6 to 80.7 instead of 17.8 to 57.7 on the mono ones).
//   gcc:   off. With its scheduling before register allocation turned off
//          (resample_neon.cpp) it keeps the order of the source, and the tied
//          operands would only cost it register copies.
// The instruction budget (bench/arm/kernel_budget.cpp) fails when either
// policy stops paying.
#if defined(__clang__)
template <class A>
JOV_NEON_INLINE void keepInRegisters(A& a) {
    __asm__ volatile("" : "+w"(a));
}
template <class A, class B>
JOV_NEON_INLINE void keepInRegisters(A& a, B& b) {
    __asm__ volatile("" : "+w"(a), "+w"(b));
}
#else
template <class... V>
JOV_NEON_INLINE void keepInRegisters(V&...) {}
#endif

// postIncrement(p, n) moves p by n samples out of the compiler's sight, so
// that one register steps through a run of loads, each continuing where the
// last one ended (post-increment addressing), instead of an address being
// formed afresh for every load. Both compilers: each would otherwise fold the
// steps into offsets from one base and form every address anew.
JOV_NEON_INLINE void postIncrement(const int16_t*& p, int32_t n) {
    p += n;
    __asm__("" : "+r"(p));
}

// The gain operand of scaleFour: out_gain << 7, in lane 0 (half a register
// rather than a whole one held across a loop).
inline int32x2_t outputGain(int16_t outGain) {
    return vdup_n_s32(static_cast<int32_t>(outGain) * (1 << (31 - kOutputShift)));
}

// (acc * out_gain) >> 24 of four Q24 accumulators, saturated to 16 bits: the
// one scaling of every NEON path. vqdmulh yields (2 * acc * (out_gain << 7))
// >> 32, which is (acc * out_gain) >> 24 rounded toward minus infinity as the
// arithmetic shift rounds; it saturates only for two operands of -2^31, and
// the gain operand stays within 2^22. The narrowing saturates to 16 bits.
JOV_NEON_INLINE int16x4_t scaleFour(int32x4_t acc, int32x2_t gain) {
    return vqmovn_s32(vqdmulhq_lane_s32(acc, gain, 0));
}

}  // namespace
}  // namespace resampler
}  // namespace jov

#endif  // JOV_RESAMPLER_KERNELS_LANES_NEON_H
