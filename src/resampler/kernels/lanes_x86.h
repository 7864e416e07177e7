// The accumulator of the x86 kernels: four 32-bit lanes of shifted partial
// sums, whose total is an output's accumulator. SSE2 only, the x86-64
// baseline, so that the SSE2 and AVX2 kernels share it; internal linkage, so
// that each kernel file compiles its own copy.
#ifndef JOV_RESAMPLER_KERNELS_LANES_X86_H
#define JOV_RESAMPLER_KERNELS_LANES_X86_H

#include <emmintrin.h>
#include <stdint.h>

namespace jov {
namespace resampler {
namespace {

struct FourLanes {
    using Acc = __m128i;

    static Acc zero() { return _mm_setzero_si128(); }

    static int32_t total(Acc v) {
        v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
        v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
        return _mm_cvtsi128_si32(v);
    }
};

}  // namespace
}  // namespace resampler
}  // namespace jov

#endif  // JOV_RESAMPLER_KERNELS_LANES_X86_H
