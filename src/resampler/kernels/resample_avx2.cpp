// AVX2 resampling kernels. A frame takes the path choosePath names
// (kernel_path.h), each computing exactly what the portable kernel computes:
//   - advances that repeat after P = 1 to 4 outputs (equal rates, down-
//     sampling by 2 to 4, up-sampling by 2 to 4, 3 : 2 and a few more): one
//     phase class at a time, 16 outputs side by side on 32-bit lanes
//     (phase_classes_avx2.h);
//   - other advances with 9 to 16 taps per side: four output positions per
//     pass, each output's taps in two spans of 16 samples (windowFrameLoop);
//   - everything else: output by output in the vector kernels' shared frame
//     loop, where one 256-bit multiply-add covers a whole group: the 8
//     backward samples (reversed in their lane) in the low half, the 8
//     forward samples in the high half, against the two coefficient rows; its
//     8 lanes sum to the group's partial sum. Four groups reduce together by
//     horizontal adds, so that each partial sum is shifted separately, as the
//     result requires.
// Only the functions of this file and the frame loop it instantiates are
// compiled for AVX2, each by its own target attribute: the file is built with
// the baseline flags, so nothing it takes from a header (inline functions
// shared with other files included) holds an AVX2 instruction, and the
// dispatch runs these kernels only where the CPU reports AVX2.
#include "resampler/engine_formats.h"
#include "resampler/kernels/resample_kernels.h"
#include "resampler/kernels/resample_portable.h"

#if defined(JOV_RESAMPLE_HAVE_X86)

#include <immintrin.h>

#define JOV_KERNEL_TARGET __attribute__((target("avx2")))
#include "resampler/kernels/frame_loop.h"
// After frame_loop.h, which it takes the frame step's helpers from.
#include "resampler/kernels/lanes_x86.h"
#include "resampler/kernels/phase_classes_avx2.h"

namespace jov {
namespace resampler {
namespace {

JOV_KERNEL_TARGET inline __m256i loadHalves(const int16_t* low, const int16_t* high) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// Reverses the 8 samples of the low half, keeps the high half.
JOV_KERNEL_TARGET inline __m256i reverseLowHalf(__m256i v) {
    const __m256i order = _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 0,
                                           1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm256_shuffle_epi8(v, order);
}

// The 16 products of group g, summed in pairs into 8 lanes.
JOV_KERNEL_TARGET inline __m256i groupProducts(const int16_t* back, const int16_t* fwd,
                                               __m256i coeffs, int32_t g) {
    const __m256i x = reverseLowHalf(loadHalves(back - 8 * g - 7, fwd + 8 * g));
    return _mm256_madd_epi16(x, coeffs);
}

JOV_KERNEL_TARGET inline __m256i groupCoeffs(const int16_t* cb, const int16_t* cf, int32_t g) {
    return loadHalves(cb + 8 * g, cf + 8 * g);
}

// The partial sums of four groups, each shifted by 3.
JOV_KERNEL_TARGET inline __m128i shiftedPartials(__m256i p0, __m256i p1, __m256i p2, __m256i p3) {
    const __m256i sums = _mm256_hadd_epi32(_mm256_hadd_epi32(p0, p1), _mm256_hadd_epi32(p2, p3));
    const __m128i partials =
        _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return _mm_srai_epi32(partials, kPartialShift);
}

struct Avx2Dot : FourLanes {
    template <int N>
    JOV_KERNEL_TARGET static Acc add(Acc acc, const int16_t* back, const int16_t* fwd,
                                     const int16_t* cb, const int16_t* cf, int32_t g) {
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
    JOV_KERNEL_TARGET static void add2(Acc& accL, Acc& accR, const int16_t* backL,
                                       const int16_t* fwdL, const int16_t* backR,
                                       const int16_t* fwdR, const int16_t* cb, const int16_t* cf,
                                       int32_t g) {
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

// Steps of 9 to 16 taps per side (302 and up: every up-sampling and
// 48000->44100) take a loop of their own. An output's taps then lie in two
// spans of 16 history samples: backward x[n+b-15 .. n+b] (b = -1 at phase 0,
// else 0) against the bank's reversed row, forward x[n+1 .. n+16] against the
// plain row. Each span is one load and one multiply-add; in the backward
// span the group's products land in the high half and the remainder's in
// the low half, in the forward span the other way round. Four accumulators
// (four outputs, or two outputs of two channels) reduce together, each
// output's group and remainder partial sums shifted on their own, and are
// scaled and saturated on vector lanes.
static_assert(kReversedRowWidth * sizeof(int16_t) == sizeof(__m256i),
              "a span of taps is one 256-bit load");
// row << kRowShift: the offset of a row of kReversedRowWidth entries.
constexpr int kRowShift = 4;
static_assert(1 << kRowShift == kReversedRowWidth, "rows of 16 entries");

JOV_KERNEL_TARGET inline __m256i load16(const int16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// (acc * gain) >> 24 of four accumulators, saturated, as int16 lanes 0 to 3.
// The 64-bit products' bits 24 to 55 hold the whole result (|acc * gain| <
// 2^46), and a logical shift yields them as an arithmetic one would.
JOV_KERNEL_TARGET inline __m128i scaleFour(__m128i accs, __m128i gain) {
    const __m128i even = _mm_srli_epi64(_mm_mul_epi32(accs, gain), kOutputShift);
    const __m128i odd = _mm_srli_epi64(_mm_mul_epi32(_mm_srli_epi64(accs, 32), gain), kOutputShift);
    const __m128i four = _mm_blend_epi32(even, _mm_slli_epi64(odd, 32), 0x0A);
    return _mm_packs_epi32(four, four);
}

// Up to four output positions of one pass, as offsets: of x[n] from the
// channel's cur, of the backward span from x[n], of the two bank rows from
// the banks, and the mask of the positions at phase 0.
struct Positions {
    alignas(16) int32_t cur[4];
    alignas(16) int32_t back[4];
    alignas(16) int32_t rowB[4];
    alignas(16) int32_t rowF[4];
    __m128i curV;
    __m128i onGrid;
    int inFrame;  // bit k set when position k lies inside the frame
};

// The four positions that follow `phase` in steps of (incInt, incFrac), k = 0
// to 3. Places past the frame's end (inPos + offset >= L) are moved back to
// the frame's last input sample, so that their spans stay inside the
// history; their results are not stored.
JOV_KERNEL_TARGET inline void positionsFrom(int32_t phase, int32_t inPos, int32_t L,
                                            __m128i fracSteps, __m128i intSteps, __m128i s,
                                            Positions& out) {
    const __m128i one = _mm_set1_epi32(kPhaseOne);
    const __m128i sums = _mm_add_epi32(_mm_set1_epi32(phase), fracSteps);
    const __m128i phases = _mm_and_si128(sums, _mm_set1_epi32(kPhaseOne - 1));
    const __m128i last = _mm_set1_epi32(L - 1 - inPos);
    __m128i cur = _mm_add_epi32(intSteps, _mm_srli_epi32(sums, kPhaseBits));
    out.inFrame = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(cur, last))) ^ 0xF;
    cur = _mm_min_epi32(cur, last);
    const __m128i onGrid = _mm_cmpeq_epi32(phases, _mm_setzero_si128());
    const __m128i a = _mm_srli_epi32(phases, kPhaseToGridShift);
    const __m128i b = _mm_srli_epi32(_mm_sub_epi32(one, phases), kPhaseToGridShift);
    // At phase 0 the backward row is s; the forward one, (s * 512) >> 9, is s
    // already.
    const __m128i rowB =
        _mm_blendv_epi8(_mm_srli_epi32(_mm_mullo_epi32(s, a), kGridBits), s, onGrid);
    const __m128i rowF = _mm_srli_epi32(_mm_mullo_epi32(s, b), kGridBits);
    _mm_store_si128(reinterpret_cast<__m128i*>(out.cur), cur);
    // x[n+b-15] with b = -1 at phase 0.
    _mm_store_si128(reinterpret_cast<__m128i*>(out.back),
                    _mm_add_epi32(cur, _mm_add_epi32(onGrid, _mm_set1_epi32(-15))));
    _mm_store_si128(reinterpret_cast<__m128i*>(out.rowB), _mm_slli_epi32(rowB, kRowShift));
    _mm_store_si128(reinterpret_cast<__m128i*>(out.rowF), _mm_slli_epi32(rowF, kRowShift));
    out.curV = cur;
    out.onGrid = onGrid;
}

// Remainder products in the low half, group products in the high half.
JOV_KERNEL_TARGET inline __m256i backProducts(const int16_t* x, const int16_t* reversed,
                                              const Positions& p, int k) {
    return _mm256_madd_epi16(load16(x + p.back[k]), load16(reversed + p.rowB[k]));
}
// Group products in the low half, remainder products in the high half.
JOV_KERNEL_TARGET inline __m256i fwdProducts(const int16_t* x, const int16_t* rows,
                                             const Positions& p, int k) {
    return _mm256_madd_epi16(load16(x + p.cur[k] + 1), load16(rows + p.rowF[k]));
}

// The centre terms of the positions at phase 0 (x[n] gathered as the low half
// of the 32 bits at x[n], x[n+1]).
JOV_KERNEL_TARGET inline __m128i centres(const int16_t* x, const Positions& p,
                                         __m128i centreCoeff) {
    const __m128i pairs = _mm_i32gather_epi32(reinterpret_cast<const int*>(x), p.curV, 2);
    const __m128i samples = _mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16);
    return _mm_and_si128(_mm_srai_epi32(_mm_mullo_epi32(samples, centreCoeff), kPartialShift),
                         p.onGrid);
}

// The four accumulators of spans (x0, k0) .. (x3, k3), each the sum of its
// shifted group and remainder partial sums, without the centre term.
JOV_KERNEL_TARGET inline __m128i fourAccs(const CoeffBank* bank, const Positions& p,
                                          const int16_t* x0, int k0, const int16_t* x1, int k1,
                                          const int16_t* x2, int k2, const int16_t* x3, int k3) {
    const int16_t* const rev = bank->reversed;
    const int16_t* const rows = bank->rows;
    // Per 128-bit half, one lane per span: backward (remainder | group) and
    // forward (group | remainder) sums.
    const __m256i back = _mm256_hadd_epi32(
        _mm256_hadd_epi32(backProducts(x0, rev, p, k0), backProducts(x1, rev, p, k1)),
        _mm256_hadd_epi32(backProducts(x2, rev, p, k2), backProducts(x3, rev, p, k3)));
    const __m256i fwd = _mm256_hadd_epi32(
        _mm256_hadd_epi32(fwdProducts(x0, rows, p, k0), fwdProducts(x1, rows, p, k1)),
        _mm256_hadd_epi32(fwdProducts(x2, rows, p, k2), fwdProducts(x3, rows, p, k3)));
    // Remainder partial sums in the low half, group partial sums in the high.
    const __m256i partials = _mm256_srai_epi32(
        _mm256_add_epi32(back, _mm256_permute4x64_epi64(fwd, 0x4E)), kPartialShift);
    return _mm_add_epi32(_mm256_castsi256_si128(partials), _mm256_extracti128_si256(partials, 1));
}

JOV_KERNEL_TARGET inline void storeLanes(int16_t* dst, __m128i v, int count) {
    if (count == 4) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), v);
        return;
    }
    alignas(16) int16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    for (int i = 0; i < count; ++i) dst[i] = lanes[i];
}

// Up to four output positions per pass, for one channel or both.
template <int kChannels>
JOV_KERNEL_TARGET int32_t windowFrameLoop(rate_convert_state* st, const CoeffBank* bank) {
    const __m128i centreCoeff = _mm_set1_epi32(st->coeffs[0]);
    const __m128i sV = _mm_set1_epi32(st->filter_step);
    const int32_t incFrac = st->phase_inc_frac;
    const int32_t incInt = st->phase_inc_int;
    const __m128i gain = _mm_set1_epi32(st->out_gain);
    const __m128i fracSteps = _mm_setr_epi32(0, incFrac, 2 * incFrac, 3 * incFrac);
    const __m128i intSteps = _mm_setr_epi32(0, incInt, 2 * incInt, 3 * incInt);
    int16_t* const dstL = st->dst_left;
    int16_t* const dstR = kChannels == 2 ? st->dst_right : nullptr;

    FrameWalk<kChannels> walk(st);
    int32_t n = 0;
    Positions p;
    do {
        positionsFrom(walk.phase, walk.inPos, walk.frameLen, fracSteps, intSteps, sV, p);
        // The pass takes position 0 always, and each later one whose input
        // position is still inside the frame; then moves past them.
        // Position 0 is always inside the frame, and positions only move on.
        const int count = __builtin_popcount(static_cast<unsigned>(p.inFrame));

        __m128i accs = fourAccs(bank, p, walk.curL, 0, walk.curL, 1, walk.curL, 2, walk.curL, 3);
        accs = _mm_add_epi32(accs, centres(walk.curL, p, centreCoeff));
        storeLanes(dstL + n, scaleFour(accs, gain), count);
        if (kChannels == 2) {
            accs = fourAccs(bank, p, walk.curR, 0, walk.curR, 1, walk.curR, 2, walk.curR, 3);
            accs = _mm_add_epi32(accs, centres(walk.curR, p, centreCoeff));
            storeLanes(dstR + n, scaleFour(accs, gain), count);
        }
        n += count;
        walk.advanceBy(count);
    } while (walk.inFrame());
    return walk.finish(st, n);
}

// The AVX2 paths for the kernels' one driver (resampleFrameOnPath).
struct Avx2Paths {
    using Dot = Avx2Dot;
    template <int kChannels>
    JOV_KERNEL_TARGET static int32_t phaseClasses(rate_convert_state* st,
                                                  const PhaseClassPlan& plan) {
        return runPhaseClasses<kChannels>(st, plan);
    }
    template <int kChannels>
    JOV_KERNEL_TARGET static int32_t windows(rate_convert_state* st, const CoeffBank* bank) {
        return windowFrameLoop<kChannels>(st, bank);
    }
};

}  // namespace

JOV_KERNEL_TARGET int32_t resampleMonoAvx2(rate_convert_state* state, const CoeffBank* bank) {
    return resampleFrameOnPath<1, Avx2Paths>(state, bank);
}

JOV_KERNEL_TARGET int32_t resampleStereoAvx2(rate_convert_state* state, const CoeffBank* bank) {
    return resampleFrameOnPath<2, Avx2Paths>(state, bank);
}

void resetAvx2ClassPairsForTest() {
    for (PairsSlot& slot : gPairsSlots) slot.state.store(0, std::memory_order_relaxed);
}

}  // namespace resampler
}  // namespace jov

#endif  // JOV_RESAMPLE_HAVE_X86
