// AVX2 resampling kernels. One 256-bit multiply-add covers a whole group: the
// 8 backward samples (reversed in their lane) in the low half, the 8 forward
// samples in the high half, against the two coefficient rows; its 8 lanes sum
// to the group's partial sum. Four groups reduce together by horizontal adds,
// so that each partial sum is shifted separately, as the result requires.
// Every header outside this file comes before the target pragma, so that only
// this file's own code is compiled for the ISA.
#include "resampler/resample_kernels.h"
#include "resampler/resample_portable.h"

#if defined(JOV_RESAMPLE_HAVE_X86)

#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

#include "resampler/resample_frame_loop.h"

namespace jov {
namespace resampler {
namespace {

inline __m256i loadHalves(const int16_t* low, const int16_t* high) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// Reverses the 8 samples of the low half, keeps the high half.
inline __m256i reverseLowHalf(__m256i v) {
    const __m256i order = _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 0,
                                           1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm256_shuffle_epi8(v, order);
}

// The 16 products of group g, summed in pairs into 8 lanes.
inline __m256i groupProducts(const int16_t* back, const int16_t* fwd, __m256i coeffs, int32_t g) {
    const __m256i x = reverseLowHalf(loadHalves(back - 8 * g - 7, fwd + 8 * g));
    return _mm256_madd_epi16(x, coeffs);
}

inline __m256i groupCoeffs(const int16_t* cb, const int16_t* cf, int32_t g) {
    return loadHalves(cb + 8 * g, cf + 8 * g);
}

// The partial sums of four groups, each shifted by 3.
inline __m128i shiftedPartials(__m256i p0, __m256i p1, __m256i p2, __m256i p3) {
    const __m256i sums = _mm256_hadd_epi32(_mm256_hadd_epi32(p0, p1), _mm256_hadd_epi32(p2, p3));
    const __m128i partials =
        _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return _mm_srai_epi32(partials, 3);
}

inline int32_t laneSum(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
    return _mm_cvtsi128_si32(v);
}

struct Avx2Dot {
    using Acc = __m128i;

    static Acc zero() { return _mm_setzero_si128(); }
    static int32_t total(Acc acc) { return laneSum(acc); }

    template <int N>
    static Acc add(Acc acc, const int16_t* back, const int16_t* fwd, const int16_t* cb,
                   const int16_t* cf, int32_t g) {
        const __m256i none = _mm256_setzero_si256();
        const __m256i p0 = groupProducts(back, fwd, groupCoeffs(cb, cf, g), g);
        const __m256i p1 =
            N > 1 ? groupProducts(back, fwd, groupCoeffs(cb, cf, g + 1), g + 1) : none;
        const __m256i p2 =
            N > 2 ? groupProducts(back, fwd, groupCoeffs(cb, cf, g + 2), g + 2) : none;
        const __m256i p3 =
            N > 3 ? groupProducts(back, fwd, groupCoeffs(cb, cf, g + 3), g + 3) : none;
        return _mm_add_epi32(acc, shiftedPartials(p0, p1, p2, p3));
    }

    template <int N>
    static void add2(Acc& accL, Acc& accR, const int16_t* backL, const int16_t* fwdL,
                     const int16_t* backR, const int16_t* fwdR, const int16_t* cb,
                     const int16_t* cf, int32_t g) {
        const __m256i none = _mm256_setzero_si256();
        __m256i l[4] = {none, none, none, none};
        __m256i r[4] = {none, none, none, none};
        for (int j = 0; j < N; ++j) {
            const __m256i coeffs = groupCoeffs(cb, cf, g + j);
            l[j] = groupProducts(backL, fwdL, coeffs, g + j);
            r[j] = groupProducts(backR, fwdR, coeffs, g + j);
        }
        accL = _mm_add_epi32(accL, shiftedPartials(l[0], l[1], l[2], l[3]));
        accR = _mm_add_epi32(accR, shiftedPartials(r[0], r[1], r[2], r[3]));
    }
};

}  // namespace

int32_t resampleMonoAvx2(rate_convert_state* state, const CoeffBank* bank) {
    return resampleFrameVector<1, Avx2Dot>(state, bank);
}

int32_t resampleStereoAvx2(rate_convert_state* state, const CoeffBank* bank) {
    return resampleFrameVector<2, Avx2Dot>(state, bank);
}

}  // namespace resampler
}  // namespace jov

#pragma GCC pop_options

#endif  // JOV_RESAMPLE_HAVE_X86
