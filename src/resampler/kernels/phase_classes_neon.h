// The NEON kernels' path for advances that repeat (kernel_path.h says what a
// phase class is and plans them). Sixteen outputs of one class (a
// block) are computed side by side, one per lane: the samples of D
// consecutive taps for the block are strided loads (vld1, vld2, vld3 or vld4
// of the history), and each tap is one multiply-accumulate per four lanes by
// its coefficient as a lane scalar. Nothing is reduced across lanes; each
// group's partial sum is shifted on its own lanes; the outputs are scaled and
// saturated on vector lanes and stored with the classes interleaved (vst1 to
// vst4).
//
// Only resample_neon.cpp includes this file; it is compiled with NEON.
#ifndef JOV_RESAMPLER_KERNELS_PHASE_CLASSES_NEON_H
#define JOV_RESAMPLER_KERNELS_PHASE_CLASSES_NEON_H

#include <arm_neon.h>
#include <stdint.h>
#include <string.h>

#include "jov_rate_convert.h"
#include "resampler/engine_formats.h"
#include "resampler/kernels/coeff_bank.h"
#include "resampler/kernels/frame_loop.h"
#include "resampler/kernels/frame_walk.h"
#include "resampler/kernels/kernel_path.h"
#include "resampler/kernels/lanes_neon.h"

namespace jov {
namespace resampler {
namespace {

// A block (kernel_path.h) is 16 outputs of one class, lanes i = 0 to
// 15, kStride input samples apart. The samples of kStride consecutive taps (a
// chunk) for the 16 lanes are read as consecutive pieces: piece p holds, for
// d = 0 to kStride - 1, x[o + d + kStride i] for its lanes i, and starts where
// the previous one ended, so that each load continues from the address the
// last one left.

template <int kStride>
struct StridedPieces;

template <>
struct StridedPieces<1> {
    static constexpr int kPieces = 2;  // of 8 lanes
    using Piece = int16x8_t;
    static Piece load(const int16_t* p) { return vld1q_s16(p); }
    template <int d>
    static int16x8_t tapLanes(const Piece& piece) {
        return piece;
    }
};

template <>
struct StridedPieces<2> {
    static constexpr int kPieces = 2;
    using Piece = int16x8x2_t;
    static Piece load(const int16_t* p) { return vld2q_s16(p); }
    template <int d>
    static int16x8_t tapLanes(const Piece& piece) {
        return piece.val[d];
    }
};

template <>
struct StridedPieces<3> {
    static constexpr int kPieces = 4;  // of 4 lanes
    using Piece = int16x4x3_t;
    static Piece load(const int16_t* p) { return vld3_s16(p); }
    template <int d>
    static int16x4_t tapLanes(const Piece& piece) {
        return piece.val[d];
    }
};

template <>
struct StridedPieces<4> {
    static constexpr int kPieces = 4;
    using Piece = int16x4x4_t;
    static Piece load(const int16_t* p) { return vld4_s16(p); }
    template <int d>
    static int16x4_t tapLanes(const Piece& piece) {
        return piece.val[d];
    }
};

// Sums of a block's 16 lanes, four lanes per vector (named, not an array,
// so that they stay in registers).
struct BlockSums {
    int32x4_t v0, v1, v2, v3;

    template <int k>
    int32x4_t& at() {
        if constexpr (k == 0) {
            return v0;
        } else if constexpr (k == 1) {
            return v1;
        } else if constexpr (k == 2) {
            return v2;
        } else {
            return v3;
        }
    }
};

JOV_NEON_INLINE BlockSums shifted(const BlockSums& p) {
    return BlockSums{vshrq_n_s32(p.v0, kPartialShift), vshrq_n_s32(p.v1, kPartialShift),
                     vshrq_n_s32(p.v2, kPartialShift), vshrq_n_s32(p.v3, kPartialShift)};
}

// acc += p >> 3.
JOV_NEON_INLINE void addShifted(BlockSums& acc, const BlockSums& p) {
    acc.v0 = vsraq_n_s32(acc.v0, p.v0, kPartialShift);
    acc.v1 = vsraq_n_s32(acc.v1, p.v1, kPartialShift);
    acc.v2 = vsraq_n_s32(acc.v2, p.v2, kPartialShift);
    acc.v3 = vsraq_n_s32(acc.v3, p.v3, kPartialShift);
}

// The coefficient of tap t (0 to 7) of a group, as a lane of one half.
template <int t>
JOV_NEON_INLINE int16x4_t coeffHalf(int16x8_t coeffs) {
    if constexpr (t < 4) {
        return vget_low_s16(coeffs);
    } else {
        return vget_high_s16(coeffs);
    }
}

// sums (lanes of piece p) += samples * coeffs[t] (one tap's samples of
// those lanes); the first product of a
// partial sum starts it.
template <int t, bool kFirst>
JOV_NEON_INLINE void tapProducts(int32x4_t& sums, int16x4_t samples, int16x8_t coeffs) {
    static_assert(t >= 0 && t < kGroupTaps, "a tap of one group");
    if constexpr (kFirst) {
        sums = vmull_lane_s16(samples, coeffHalf<t>(coeffs), t & 3);
    } else {
        sums = vmlal_lane_s16(sums, samples, coeffHalf<t>(coeffs), t & 3);
    }
}

template <int t, bool kFirst, int p>
JOV_NEON_INLINE void pieceProducts(BlockSums& sums, int16x8_t samples, int16x8_t coeffs) {
    tapProducts<t, kFirst>(sums.template at<2 * p>(), vget_low_s16(samples), coeffs);
    tapProducts<t, kFirst>(sums.template at<2 * p + 1>(), vget_high_s16(samples), coeffs);
}

template <int t, bool kFirst, int p>
JOV_NEON_INLINE void pieceProducts(BlockSums& sums, int16x4_t samples, int16x8_t coeffs) {
    tapProducts<t, kFirst>(sums.template at<p>(), samples, coeffs);
}

// The taps of piece p of one chunk: offset d of the chunk is tap kFirstTap -
// d (backward side) or kFirstTap + d (forward side); taps outside [0, kTaps)
// are not used. kStart: the chunk's first tap starts the partial sum.
template <int kStride, int kTaps, int kFirstTap, bool kBackward, bool kStart, int p, int d = 0>
JOV_NEON_INLINE void pieceTaps(BlockSums& sums, const typename StridedPieces<kStride>::Piece& piece,
                               int16x8_t coeffs) {
    if constexpr (d < kStride) {
        constexpr int tap = kBackward ? kFirstTap - d : kFirstTap + d;
        if constexpr (tap >= 0 && tap < kTaps) {
            pieceProducts<tap, kStart && d == 0, p>(
                sums, StridedPieces<kStride>::template tapLanes<d>(piece), coeffs);
        }
        pieceTaps<kStride, kTaps, kFirstTap, kBackward, kStart, p, d + 1>(sums, piece, coeffs);
    }
}

// Takes the sums piece p has just added to in registers (keepInRegisters),
// so that no later piece is loaded before their multiplies.
template <int kStride, int p>
JOV_NEON_INLINE void pieceSumsInRegisters(BlockSums& sums) {
    if constexpr (StridedPieces<kStride>::kPieces == 2) {
        keepInRegisters(sums.template at<2 * p>(), sums.template at<2 * p + 1>());
    } else {
        keepInRegisters(sums.template at<p>());
    }
}

// One chunk at p, its pieces loaded one after the other; p is left at the
// next chunk, kStride samples on.
template <int kStride, int kTaps, int kFirstTap, bool kBackward, bool kStart, int p = 0>
JOV_NEON_INLINE void chunkTaps(BlockSums& sums, const int16_t*& at, int16x8_t coeffs) {
    using Pieces = StridedPieces<kStride>;
    constexpr int kPieceSamples = kBlockLanes / Pieces::kPieces * kStride;
    if constexpr (p < Pieces::kPieces) {
        const typename Pieces::Piece piece = Pieces::load(at);
        postIncrement(at, p + 1 < Pieces::kPieces ? kPieceSamples : kStride - p * kPieceSamples);
        pieceTaps<kStride, kTaps, kFirstTap, kBackward, kStart, p>(sums, piece, coeffs);
        pieceSumsInRegisters<kStride, p>(sums);
        chunkTaps<kStride, kTaps, kFirstTap, kBackward, kStart, p + 1>(sums, at, coeffs);
    }
}

// Backward taps t = 0 to kTaps - 1 at x[first - t], chunks from the lowest
// offset up; the first product starts the partial sum.
template <int kStride, int kTaps, int q = 0>
JOV_NEON_INLINE void backwardTaps(BlockSums& sums, const int16_t*& at, int16x8_t coeffs) {
    if constexpr (q * kStride < kTaps) {
        chunkTaps<kStride, kTaps, kTaps - 1 - q * kStride, true, q == 0>(sums, at, coeffs);
        backwardTaps<kStride, kTaps, q + 1>(sums, at, coeffs);
    }
}

// Forward taps t = 0 to kTaps - 1 at x[first + t].
template <int kStride, int kTaps, int q = 0>
JOV_NEON_INLINE void forwardTaps(BlockSums& sums, const int16_t*& at, int16x8_t coeffs) {
    if constexpr (q * kStride < kTaps) {
        chunkTaps<kStride, kTaps, q * kStride, false, false>(sums, at, coeffs);
        forwardTaps<kStride, kTaps, q + 1>(sums, at, coeffs);
    }
}

// The partial sum of kTaps taps per side (a full group, or the remainder).
template <int kStride, int kTaps>
JOV_NEON_INLINE BlockSums partialSum(const int16_t* back, const int16_t* fwd, const int16_t* rowB,
                                     const int16_t* rowF) {
    BlockSums sums;
    const int16_t* at = back - (kTaps - 1);
    backwardTaps<kStride, kTaps>(sums, at, vld1q_s16(rowB));
    at = fwd;
    forwardTaps<kStride, kTaps>(sums, at, vld1q_s16(rowF));
    return sums;
}

template <int kStride>
JOV_NEON_INLINE BlockSums remainderSum(int32_t rem, const int16_t* back, const int16_t* fwd,
                                       const int16_t* rowB, const int16_t* rowF) {
    switch (rem) {
        case 1:
            return partialSum<kStride, 1>(back, fwd, rowB, rowF);
        case 2:
            return partialSum<kStride, 2>(back, fwd, rowB, rowF);
        case 3:
            return partialSum<kStride, 3>(back, fwd, rowB, rowF);
        case 4:
            return partialSum<kStride, 4>(back, fwd, rowB, rowF);
        case 5:
            return partialSum<kStride, 5>(back, fwd, rowB, rowF);
        case 6:
            return partialSum<kStride, 6>(back, fwd, rowB, rowF);
        default:
            return partialSum<kStride, 7>(back, fwd, rowB, rowF);
    }
}

// x[p + D i] for i = 0 to 3.
template <int kStride>
JOV_NEON_INLINE int16x4_t centreSamples(const int16_t* p) {
    if constexpr (kStride == 1) {
        return vld1_s16(p);
    } else if constexpr (kStride == 2) {
        return vld2_s16(p).val[0];
    } else if constexpr (kStride == 3) {
        return vld3_s16(p).val[0];
    } else {
        return vld4_s16(p).val[0];
    }
}

// The 16 outputs of one class in one block, at x[n + D i] for lanes i,
// scaled and saturated, lanes 0 to 7 in out[0], 8 to 15 in out[1]. With
// h[0] = 4096 the centre term x[n] * h[0] is a multiple of 8, so it joins a
// partial sum without changing what the shift of that sum yields; it joins
// the last one, which holds the outermost taps: for every step from 40 to 461
// their coefficient magnitudes on both sides and h[0] add up to less than
// 4700, far below the 2^16 that keeps the sum within 32 bits.
template <int kStride>
inline void classBlock(const int16_t* cur, const PhaseClass& pc, int32_t groups, int32_t rem,
                       int16_t centreCoeff, int32x2_t gain, int16x8_t* out) {
    const int16_t* back = cur + pc.backAt;
    const int16_t* fwd = cur + pc.centreAt + 1;
    const int16_t* rowB = pc.rowB;
    const int16_t* rowF = pc.rowF;
    // Every step the vector path serves has 10 or more taps per side, so
    // group 0 is a full group and not the last partial sum.
    static_assert(tapsForStep(kMaxBankStep) > kGroupTaps, "group 0 is never the last");
    BlockSums acc = shifted(partialSum<kStride, kGroupTaps>(back, fwd, rowB, rowF));
    const int32_t before = rem != 0 ? groups : groups - 1;
    for (int32_t g = 1; g < before; ++g) {
        back -= kGroupTaps;
        fwd += kGroupTaps;
        rowB += kGroupTaps;
        rowF += kGroupTaps;
        addShifted(acc, partialSum<kStride, kGroupTaps>(back, fwd, rowB, rowF));
    }
    back -= kGroupTaps;
    fwd += kGroupTaps;
    rowB += kGroupTaps;
    rowF += kGroupTaps;
    BlockSums last = rem != 0 ? remainderSum<kStride>(rem, back, fwd, rowB, rowF)
                              : partialSum<kStride, kGroupTaps>(back, fwd, rowB, rowF);
    if (pc.centre) {
        const int16_t* const x = cur + pc.centreAt;
        last.v0 = vmlal_n_s16(last.v0, centreSamples<kStride>(x), centreCoeff);
        last.v1 = vmlal_n_s16(last.v1, centreSamples<kStride>(x + 4 * kStride), centreCoeff);
        last.v2 = vmlal_n_s16(last.v2, centreSamples<kStride>(x + 8 * kStride), centreCoeff);
        last.v3 = vmlal_n_s16(last.v3, centreSamples<kStride>(x + 12 * kStride), centreCoeff);
    }
    addShifted(acc, last);
    out[0] = vcombine_s16(scaleFour(acc.v0, gain), scaleFour(acc.v1, gain));
    out[1] = vcombine_s16(scaleFour(acc.v2, gain), scaleFour(acc.v3, gain));
}

// Writes lanes of class c into interleaved blocks of 16 P outputs at dst:
// class c's lane i goes to dst[c + P i]. For P > 1 the other classes'
// places keep what they hold (class 0 writes first, the rest merge).
template <int kPeriod>
inline void storeClass(int16_t* dst, int32_t c, const int16x8_t* out) {
    for (int h = 0; h < 2; ++h) {
        int16_t* const at = dst + 8 * kPeriod * h;
        const int16x8_t v = out[h];
        if constexpr (kPeriod == 1) {
            vst1q_s16(at, v);
        } else if constexpr (kPeriod == 2) {
            int16x8x2_t t = c == 0 ? int16x8x2_t{{v, v}} : vld2q_s16(at);
            t.val[c] = v;
            vst2q_s16(at, t);
        } else if constexpr (kPeriod == 3) {
            int16x8x3_t t = c == 0 ? int16x8x3_t{{v, v, v}} : vld3q_s16(at);
            if (c == 1) t.val[1] = v;
            if (c == 2) t.val[2] = v;
            if (c == 0) t.val[0] = v;
            vst3q_s16(at, t);
        } else {
            int16x8x4_t t = c == 0 ? int16x8x4_t{{v, v, v, v}} : vld4q_s16(at);
            if (c == 1) t.val[1] = v;
            if (c == 2) t.val[2] = v;
            if (c == 3) t.val[3] = v;
            if (c == 0) t.val[0] = v;
            vst4q_s16(at, t);
        }
    }
}

// One class of one channel, every block. Blocks wholly inside the frame's
// output go to dst; the last one, if the frame ends inside it, to `tail`.
template <int kPeriod, int kStride>
void classChannel(const int16_t* cur, int16_t* dst, int16_t* tail, int32_t c,
                  const PhaseClassPlan& plan, int32_t groups, int32_t rem, int16_t centreCoeff,
                  int32x2_t gain) {
    constexpr int32_t kBlockOutputs = kBlockLanes * kPeriod;
    const PhaseClass& pc = plan.classes[c];
    for (int32_t b = 0; b < plan.blocks; ++b) {
        int16x8_t out[2];
        classBlock<kStride>(cur, pc, groups, rem, centreCoeff, gain, out);
        const bool complete = plan.outputs - b * kBlockOutputs >= kBlockOutputs;
        storeClass<kPeriod>(complete ? dst : tail, c, out);
        cur += kBlockLanes * kStride;
        dst += kBlockOutputs;
    }
}

// One channel of the frame.
template <int kPeriod, int kStride>
inline void classFrameChannel(const int16_t* cur, int16_t* dst, const PhaseClassPlan& plan,
                              int32_t groups, int32_t rem, int16_t centreCoeff, int32x2_t gain) {
    constexpr int32_t kBlockOutputs = kBlockLanes * kPeriod;
    alignas(16) int16_t tail[kBlockOutputs];
    for (int32_t c = 0; c < kPeriod; ++c) {
        classChannel<kPeriod, kStride>(cur, dst, tail, c, plan, groups, rem, centreCoeff, gain);
    }
    const int32_t complete = plan.outputs / kBlockOutputs;
    const int32_t remaining = plan.outputs - complete * kBlockOutputs;
    if (remaining != 0) {
        memcpy(dst + complete * kBlockOutputs, tail,
               sizeof(int16_t) * static_cast<size_t>(remaining));
    }
}

// Runs a planned frame and leaves the state where the portable kernel would:
// the walk after `outputs` positions.
template <int kChannels>
struct ClassFrameRun {
    rate_convert_state* st;
    const PhaseClassPlan& plan;

    template <int kPeriod, int kStride>
    int32_t apply() {
        const int32x2_t gain = outputGain(st->out_gain);
        const int16_t centreCoeff = st->coeffs[0];
        classFrameChannel<kPeriod, kStride>(st->cur_left, st->dst_left, plan, st->tap_groups,
                                            st->tap_rem, centreCoeff, gain);
        if (kChannels == 2) {
            classFrameChannel<kPeriod, kStride>(st->cur_right, st->dst_right, plan, st->tap_groups,
                                                st->tap_rem, centreCoeff, gain);
        }
        FrameWalk<kChannels> walk(st);
        walk.advanceMany(plan.outputs);
        return walk.finish(st, plan.outputs);
    }
    int32_t refused() const { return -1; }
};

// The planned frame, or -1 (nothing written) for a shape kServedShapes lacks.
template <int kChannels>
int32_t runPhaseClasses(rate_convert_state* st, const PhaseClassPlan& plan) {
    ClassFrameRun<kChannels> run{st, plan};
    return dispatchShape(plan.period, plan.stride, run);
}

}  // namespace
}  // namespace resampler
}  // namespace jov

#endif  // JOV_RESAMPLER_KERNELS_PHASE_CLASSES_NEON_H
