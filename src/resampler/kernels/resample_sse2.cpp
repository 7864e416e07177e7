// SSE2 resampling kernels (every x86-64 CPU has SSE2). Per group, two 128-bit
// multiply-adds (backward samples reversed, forward samples as they lie) give
// 4 lanes that sum to the group's partial sum; four groups reduce together
// through a transpose, so that each partial sum is shifted separately.
#include "resampler/engine_formats.h"
#include "resampler/kernels/resample_kernels.h"

#if defined(JOV_RESAMPLE_HAVE_X86)

#include <emmintrin.h>

// SSE2 is the x86-64 baseline: no target attribute needed.
#define JOV_KERNEL_TARGET
#include "resampler/kernels/frame_loop.h"
#include "resampler/kernels/lanes_x86.h"

namespace jov {
namespace resampler {
namespace {

inline __m128i load8(const int16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline __m128i reverse8(__m128i v) {
    v = _mm_shufflelo_epi16(v, 0x1B);
    v = _mm_shufflehi_epi16(v, 0x1B);
    return _mm_shuffle_epi32(v, 0x4E);
}

// The 16 products of group g, summed into 4 lanes.
inline __m128i groupProducts(const int16_t* back, const int16_t* fwd, __m128i hb, __m128i hf,
                             int32_t g) {
    const __m128i xb = reverse8(load8(back - 8 * g - 7));
    const __m128i xf = load8(fwd + 8 * g);
    return _mm_add_epi32(_mm_madd_epi16(xb, hb), _mm_madd_epi16(xf, hf));
}

// The partial sums of four groups, each shifted by 3.
inline __m128i shiftedPartials(__m128i p0, __m128i p1, __m128i p2, __m128i p3) {
    const __m128i a = _mm_add_epi32(_mm_unpacklo_epi32(p0, p1), _mm_unpackhi_epi32(p0, p1));
    const __m128i b = _mm_add_epi32(_mm_unpacklo_epi32(p2, p3), _mm_unpackhi_epi32(p2, p3));
    const __m128i partials = _mm_add_epi32(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
    return _mm_srai_epi32(partials, kPartialShift);
}

struct Sse2Dot : FourLanes {
    template <int N>
    static Acc add(Acc acc, const int16_t* back, const int16_t* fwd, const int16_t* cb,
                   const int16_t* cf, int32_t g) {
        __m128i p[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                        _mm_setzero_si128()};
        for (int j = 0; j < N; ++j) {
            p[j] =
                groupProducts(back, fwd, load8(cb + 8 * (g + j)), load8(cf + 8 * (g + j)), g + j);
        }
        return _mm_add_epi32(acc, shiftedPartials(p[0], p[1], p[2], p[3]));
    }

    template <int N>
    static void add2(Acc& accL, Acc& accR, const int16_t* backL, const int16_t* fwdL,
                     const int16_t* backR, const int16_t* fwdR, const int16_t* cb,
                     const int16_t* cf, int32_t g) {
        __m128i l[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                        _mm_setzero_si128()};
        __m128i r[4] = {l[0], l[1], l[2], l[3]};
        for (int j = 0; j < N; ++j) {
            const __m128i hb = load8(cb + 8 * (g + j));
            const __m128i hf = load8(cf + 8 * (g + j));
            l[j] = groupProducts(backL, fwdL, hb, hf, g + j);
            r[j] = groupProducts(backR, fwdR, hb, hf, g + j);
        }
        accL = _mm_add_epi32(accL, shiftedPartials(l[0], l[1], l[2], l[3]));
        accR = _mm_add_epi32(accR, shiftedPartials(r[0], r[1], r[2], r[3]));
    }
};

}  // namespace

int32_t resampleMonoSse2(rate_convert_state* state, const CoeffBank* bank) {
    return resampleFrameVector<1, Sse2Dot>(state, bank);
}

int32_t resampleStereoSse2(rate_convert_state* state, const CoeffBank* bank) {
    return resampleFrameVector<2, Sse2Dot>(state, bank);
}

}  // namespace resampler
}  // namespace jov

#endif  // JOV_RESAMPLE_HAVE_X86
