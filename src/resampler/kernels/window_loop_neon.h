// The NEON kernels' path for filters of 9 to 16 taps per side (steps 302 and
// up: every up-sampling and 48000->44100) whose advance does not repeat
// within a few outputs. An output's taps then lie in two spans of 16
// history samples: backward x[n+b-15 .. n+b] (b = -1 at phase 0, else 0)
// against the bank's reversed row, forward x[n+1 .. n+16] against the plain
// row. Each span and each row is one de-interleaving load (vld2: even lanes
// in one vector, odd in the other, so that sample and coefficient pairs stay
// matched), and the backward span's upper half and the forward span's
// lower half hold the group's products, the other halves the remainder's.
//
// A pass takes four output positions. A frame goes in runs of up to 32
// passes: first the run's addresses are computed on vector lanes (phases,
// carries, rows, spans) and stored, one vst4 per pass, then a loop of its
// own sums the run from them, so that neither loop holds the other's
// registers. Passes with an output on the grid (phase 0, which moves the
// backward span and adds the centre term) end a run and compute their
// addresses one by one instead. For two channels each position's rows are
// loaded once; each channel's sums are complete before the next load (clang
// would otherwise defer them). Each pair of outputs' group and remainder
// sums reduce together, the four outputs' totals are shifted each on their
// own, and are scaled and saturated on vector lanes.
//
// Only resample_neon.cpp includes this file; it is compiled with NEON.
#ifndef JOV_RESAMPLER_KERNELS_WINDOW_LOOP_NEON_H
#define JOV_RESAMPLER_KERNELS_WINDOW_LOOP_NEON_H

#include <arm_neon.h>
#include <stdint.h>

#include "jov_rate_convert.h"
#include "resampler/engine_formats.h"
#include "resampler/kernels/coeff_bank.h"
#include "resampler/kernels/frame_loop.h"
#include "resampler/kernels/frame_walk.h"
#include "resampler/kernels/lanes_neon.h"

namespace jov {
namespace resampler {
namespace {

static_assert(kReversedRowWidth == 16, "a span is 16 taps, one vld2 of two vectors");

// The coefficient rows of one output, de-interleaved.
struct SpanRows {
    int16x8x2_t back;  // reversed row: lane j pairs with x[n+b-15+j], tap 15 - j
    int16x8x2_t fwd;   // row: lane j pairs with x[n+1+j], tap j
};

JOV_NEON_INLINE SpanRows loadRows(const int16_t* rowB, const int16_t* rowF) {
    return SpanRows{vld2q_s16(rowB), vld2q_s16(rowF)};
}

// The group and remainder sums of one output (four lanes each).
struct SpanSums {
    int32x4_t group;
    int32x4_t rem;
};

// The backward span's products against the reversed row, complete before
// the forward span is loaded (keepInRegisters): only one span is live at a
// time, and clang does not hold it until the forward products.
JOV_NEON_INLINE SpanSums backwardSums(const int16_t* back, const int16x8x2_t& rowB) {
    const int16x8x2_t x = vld2q_s16(back);
    SpanSums w;
    w.group = vmull_s16(vget_high_s16(x.val[0]), vget_high_s16(rowB.val[0]));
    w.rem = vmull_s16(vget_low_s16(x.val[0]), vget_low_s16(rowB.val[0]));
    w.group = vmlal_s16(w.group, vget_high_s16(x.val[1]), vget_high_s16(rowB.val[1]));
    w.rem = vmlal_s16(w.rem, vget_low_s16(x.val[1]), vget_low_s16(rowB.val[1]));
    keepInRegisters(w.group, w.rem);
    return w;
}

// The forward span's products added to the backward span's.
JOV_NEON_INLINE SpanSums spanSums(const int16_t* back, const int16_t* fwd, const SpanRows& rows) {
    SpanSums w = backwardSums(back, rows.back);
    const int16x8x2_t y = vld2q_s16(fwd);
    w.group = vmlal_s16(w.group, vget_low_s16(y.val[0]), vget_low_s16(rows.fwd.val[0]));
    w.rem = vmlal_s16(w.rem, vget_high_s16(y.val[0]), vget_high_s16(rows.fwd.val[0]));
    w.group = vmlal_s16(w.group, vget_low_s16(y.val[1]), vget_low_s16(rows.fwd.val[1]));
    w.rem = vmlal_s16(w.rem, vget_high_s16(y.val[1]), vget_high_s16(rows.fwd.val[1]));
    return w;
}

// Up to four outputs of lanes 0 to count - 1.
JOV_NEON_INLINE void storeOutputs(int16_t* dst, int16x4_t v, int32_t count) {
    if (count == 4) {
        vst1_s16(dst, v);
        return;
    }
    vst1_lane_s16(dst, v, 0);
    if (count > 1) vst1_lane_s16(dst + 1, v, 1);
    if (count > 2) vst1_lane_s16(dst + 2, v, 2);
}

// The four positions of a pass on vector lanes, from the frame walk's phase
// and in_pos: lane k is output k of the pass.
struct PassLanes {
    uint32x4_t backL;  // address of x[n-15] (left channel)
    uint32x4_t rowB;   // address of the reversed backward row
    uint32x4_t rowF;   // address of the forward row
    bool onGrid;       // some lane has phase 0
};

// What a frame's passes share.
struct WindowFrame {
    uint32x4_t fracSteps;  // k * phase_inc_frac
    uint32x4_t intSteps;   // k * phase_inc_int
    uint32x4_t s;          // filter_step
    uint32x4_t reversed;   // address of the reversed rows
    uint32x4_t rows;       // address of the rows
    uint32_t rightOffset;  // bytes from a left span to the right one (0 for mono)
};

inline uint32_t addressOf(const int16_t* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

inline const int16_t* pointerAt(uint32_t address) {
    return reinterpret_cast<const int16_t*>(static_cast<uintptr_t>(address));
}

// A phase sum's phase in the top kPhaseBits bits (the carries shifted out):
// zero on the grid, and its negation is kPhaseOne - phase in the same place
// (for a phase off the grid), so that neither needs a mask or a constant.
constexpr int kPhaseTopShift = 32 - kPhaseBits;

JOV_NEON_INLINE uint32x4_t phasesOnTop(uint32x4_t sums) {
    return vshlq_n_u32(sums, kPhaseTopShift);
}

// The least of four phases: zero when a position lies on the grid.
JOV_NEON_INLINE uint32_t leastPhase(uint32x4_t phases) {
    const uint32x2_t least = vpmin_u32(vget_low_u32(phases), vget_high_u32(phases));
    return vget_lane_u32(vpmin_u32(least, least), 0);
}

// The backward and forward rows of four phases off the grid (phasesOnTop).
JOV_NEON_INLINE void laneRows(const WindowFrame& f, uint32x4_t top, PassLanes& p) {
    const uint32x4_t a = vshrq_n_u32(top, kPhaseToGridShift + kPhaseTopShift);
    const uint32x4_t b = vshrq_n_u32(vreinterpretq_u32_s32(vnegq_s32(vreinterpretq_s32_u32(top))),
                                     kPhaseToGridShift + kPhaseTopShift);
    const uint32x4_t rowB = vshrq_n_u32(vmulq_u32(f.s, a), kGridBits);
    const uint32x4_t rowF = vshrq_n_u32(vmulq_u32(f.s, b), kGridBits);
    // Shifts rather than multiply-accumulates by a scalar: gcc puts the
    // scalar in a lane on every pass and copies the addend first.
    constexpr int kRowBytesShift = 5;
    static_assert(kReversedRowWidth * sizeof(int16_t) == 1u << kRowBytesShift, "row bytes");
    p.rowB = vaddq_u32(f.reversed, vshlq_n_u32(rowB, kRowBytesShift));
    p.rowF = vaddq_u32(f.rows, vshlq_n_u32(rowF, kRowBytesShift));
}

// With kClamp, offsets beyond lastOffset (the places of a frame's last pass
// past the frame's end) are moved back to it, so that their spans stay
// inside the history; their results are not stored.
template <bool kClamp>
JOV_NEON_INLINE PassLanes passLanes(const WindowFrame& f, int32_t phase, const int16_t* cur,
                                    uint32_t lastOffset) {
    const uint32x4_t sums = vaddq_u32(vdupq_n_u32(static_cast<uint32_t>(phase)), f.fracSteps);
    const uint32x4_t phases = phasesOnTop(sums);
    uint32x4_t offsets = vsraq_n_u32(f.intSteps, sums, kPhaseBits);
    if (kClamp) offsets = vminq_u32(offsets, vdupq_n_u32(lastOffset));
    PassLanes p;
    laneRows(f, phases, p);
    p.backL =
        vaddq_u32(vdupq_n_u32(addressOf(cur - (kReversedRowWidth - 1))), vshlq_n_u32(offsets, 1));
    p.onGrid = leastPhase(phases) == 0;
    return p;
}

// The addresses of one pass's four outputs, one by one as the portable kernel
// finds them (any phase), with the centre terms.
struct PassAddresses {
    const int16_t* back[4];
    const int16_t* fwd[4];
    const int16_t* rowB[4];
    const int16_t* rowF[4];
    int32_t centre[4];
};

// From the walk's position on, in one channel (`right`): `count` positions
// of the frame, the places after them repeating the last.
template <int kChannels>
inline void passAddresses(const rate_convert_state* st, const CoeffBank* bank,
                          FrameWalk<kChannels> walk, bool right, int32_t count,
                          PassAddresses& out) {
    const int32_t s = st->filter_step;
    for (int32_t k = 0; k < 4; ++k) {
        if (k == count) {
            for (; k < 4; ++k) {
                out.back[k] = out.back[k - 1];
                out.fwd[k] = out.fwd[k - 1];
                out.rowB[k] = out.rowB[k - 1];
                out.rowF[k] = out.rowF[k - 1];
                out.centre[k] = 0;
            }
            return;
        }
        const int16_t* const x = right ? walk.curR : walk.curL;
        const TapRows rows = tapRowsAt(s, walk.phase);
        out.back[k] = x + rows.backAt - (kReversedRowWidth - 1);
        out.fwd[k] = x + 1;
        out.rowB[k] = bank->reversed + rows.rowB * kReversedRowWidth;
        out.rowF[k] = bank->row(rows.rowF);
        out.centre[k] = walk.phase == 0 ? (x[0] * st->coeffs[0]) >> kPartialShift : 0;
        walk.advance();
    }
}

// The addresses of one position off the grid; a pass's four are stored
// together from its lanes. The passes of a run are found first, then summed,
// so that the summing loop holds no address vectors or their constants.
struct alignas(16) PositionAddresses {
    uint32_t back;       // backward span, left channel
    uint32_t backRight;  // backward span, right channel
    uint32_t rowB;
    uint32_t rowF;
};

struct PassBlock {
    PositionAddresses position[4];
};

static_assert(sizeof(PassBlock) == 4 * 4 * sizeof(uint32_t), "vst4 stores a pass's addresses");

// Passes found before their sums are run (2 KiB of addresses on the stack).
constexpr int32_t kPassesPerRun = 32;

// The right channel's span of a mono frame is never read.
JOV_NEON_INLINE void storeBlock(PassBlock& block, const PassLanes& lanes, uint32_t rightOffset) {
    uint32x4x4_t v;
    v.val[0] = lanes.backL;
    v.val[1] = vaddq_u32(lanes.backL, vdupq_n_u32(rightOffset));
    v.val[2] = lanes.rowB;
    v.val[3] = lanes.rowF;
    vst4q_u32(&block.position[0].back, v);
}

// Two addresses stored side by side, in one load.
JOV_NEON_INLINE void loadPair(const uint32_t* at, const int16_t*& first, const int16_t*& second) {
    uint64_t both;
    __builtin_memcpy(&both, __builtin_assume_aligned(at, 8), sizeof(both));
    first = pointerAt(static_cast<uint32_t>(both));
    second = pointerAt(static_cast<uint32_t>(both >> 32));
}

// One output's group and remainder sums, each folded to two lanes: the
// first step of the one reduction of every pass.
struct OutputHalves {
    int32x2_t group;
    int32x2_t rem;
};

JOV_NEON_INLINE OutputHalves outputHalves(const int16_t* back, const int16_t* fwd,
                                          const SpanRows& rows) {
    const SpanSums w = spanSums(back, fwd, rows);
    return OutputHalves{vadd_s32(vget_low_s32(w.group), vget_high_s32(w.group)),
                        vadd_s32(vget_low_s32(w.rem), vget_high_s32(w.rem))};
}

// The group and remainder totals of two outputs, lanes 0 and 1 each.
struct PairTotals {
    int32x2_t group;
    int32x2_t rem;
};

JOV_NEON_INLINE PairTotals pairOf(const OutputHalves& a, const OutputHalves& b) {
    return PairTotals{vpadd_s32(a.group, b.group), vpadd_s32(a.rem, b.rem)};
}

// Four outputs' accumulators: group and remainder totals shifted each on
// its own, then added.
JOV_NEON_INLINE int32x4_t fourAccumulators(const PairTotals& p01, const PairTotals& p23) {
    const int32x4_t group = vshrq_n_s32(vcombine_s32(p01.group, p23.group), kPartialShift);
    return vsraq_n_s32(group, vcombine_s32(p01.rem, p23.rem), kPartialShift);
}

template <int kChannels>
JOV_NEON_INLINE void positionHalves(const PositionAddresses& at, OutputHalves& left,
                                    OutputHalves& right) {
    const int16_t* back;
    const int16_t* backRight;
    const int16_t* rowB;
    const int16_t* rowF;
    loadPair(&at.back, back, backRight);
    loadPair(&at.rowB, rowB, rowF);
    const SpanRows rows = loadRows(rowB, rowF);
    // Each output's sums complete before the next load (keepInRegisters).
    left = outputHalves(back, back + kReversedRowWidth, rows);
    keepInRegisters(left.group, left.rem);
    if (kChannels == 2) {
        right = outputHalves(backRight, backRight + kReversedRowWidth, rows);
        keepInRegisters(right.group, right.rem);
    }
}

// The totals of positions k and k + 1 of a block in every channel.
template <int kChannels>
JOV_NEON_INLINE void blockPair(const PassBlock& block, int32_t k, PairTotals& left,
                               PairTotals& right) {
    OutputHalves l0;
    OutputHalves r0;
    OutputHalves l1;
    OutputHalves r1;
    positionHalves<kChannels>(block.position[k], l0, r0);
    positionHalves<kChannels>(block.position[k + 1], l1, r1);
    left = pairOf(l0, l1);
    if (kChannels == 2) right = pairOf(r0, r1);
}

// The outputs of a run of blocks, four per block and channel.
template <int kChannels>
JOV_NEON_FRAME_LOOP void sumBlocks(const PassBlock* blocks, int32_t count, int16_t* dstL,
                                   int16_t* dstR, int32x2_t gain) {
    for (int32_t i = 0; i < count; ++i) {
        PairTotals left01;
        PairTotals right01;
        PairTotals left23;
        PairTotals right23;
        blockPair<kChannels>(blocks[i], 0, left01, right01);
        blockPair<kChannels>(blocks[i], 2, left23, right23);
        vst1_s16(dstL + 4 * i, scaleFour(fourAccumulators(left01, left23), gain));
        if (kChannels == 2) {
            vst1_s16(dstR + 4 * i, scaleFour(fourAccumulators(right01, right23), gain));
        }
    }
}

// Outputs of one channel from pass addresses found one by one, through the
// same reduction, with the centre terms.
JOV_NEON_INLINE int16x4_t passOutputs(const PassAddresses& a, int32x2_t gain) {
    OutputHalves h[4];
    for (int k = 0; k < 4; ++k) {
        h[k] = outputHalves(a.back[k], a.fwd[k], loadRows(a.rowB[k], a.rowF[k]));
    }
    const int32x4_t accs = fourAccumulators(pairOf(h[0], h[1]), pairOf(h[2], h[3]));
    return scaleFour(vaddq_s32(accs, vld1q_s32(a.centre)), gain);
}

// One pass whose positions are found one by one (any phase), for both
// channels; `count` of its four outputs are stored.
template <int kChannels>
inline void onePassByPosition(const rate_convert_state* st, const CoeffBank* bank,
                              const FrameWalk<kChannels>& walk, int16_t* dstL, int16_t* dstR,
                              int32_t count, int32x2_t gain) {
    PassAddresses a;
    passAddresses(st, bank, walk, false, count, a);
    storeOutputs(dstL, passOutputs(a, gain), count);
    if (kChannels == 2) {
        passAddresses(st, bank, walk, true, count, a);
        storeOutputs(dstR, passOutputs(a, gain), count);
    }
}

// What a frame's passes share.
template <int kChannels>
inline WindowFrame windowFrameOf(const rate_convert_state* st, const CoeffBank* bank) {
    WindowFrame f;
    const uint32_t frac = static_cast<uint32_t>(st->phase_inc_frac);
    const uint32_t steps = static_cast<uint32_t>(st->phase_inc_int);
    const uint32_t fracSteps[4] = {0, frac, 2 * frac, 3 * frac};
    const uint32_t intSteps[4] = {0, steps, 2 * steps, 3 * steps};
    f.fracSteps = vld1q_u32(fracSteps);
    f.intSteps = vld1q_u32(intSteps);
    f.s = vdupq_n_u32(static_cast<uint32_t>(st->filter_step));
    f.reversed = vdupq_n_u32(addressOf(bank->reversed));
    f.rows = vdupq_n_u32(addressOf(bank->rows));
    f.rightOffset = kChannels == 2 ? addressOf(st->cur_right) - addressOf(st->cur_left) : 0;
    return f;
}

// Stores the addresses of the passes from the walk's position on whose four
// positions lie off the grid and in the frame, up to kPassesPerRun, and
// returns how many; *onGrid: the run ended at a pass with a position on the
// grid. Within a run the lanes advance from its first pass: sums holds the
// phase plus the fractional steps (carries above kPhaseBits; the 128 steps a
// run reads stay below 2^32), backs the backward spans without the carries.
template <int kChannels>
JOV_NEON_INLINE int32_t storeRun(const WindowFrame& f, const FrameWalk<kChannels>& walk,
                                 PassBlock* blocks, bool* onGrid) {
    // The backward span of a pass's fourth position must start before this
    // address for the position to lie in the frame.
    const uint32_t lastBack =
        addressOf(walk.curL - walk.inPos + walk.frameLen - (kReversedRowWidth - 1));
    const uint32x4_t fourFracs = vdupq_n_u32(static_cast<uint32_t>(4 * walk.incFrac));
    const uint32x4_t fourWholeBytes =
        vdupq_n_u32(static_cast<uint32_t>(4 * walk.incInt) * sizeof(int16_t));
    uint32x4_t sums = vaddq_u32(vdupq_n_u32(static_cast<uint32_t>(walk.phase)), f.fracSteps);
    uint32x4_t backs = vaddq_u32(vdupq_n_u32(addressOf(walk.curL - (kReversedRowWidth - 1))),
                                 vshlq_n_u32(f.intSteps, 1));
    *onGrid = false;
    int32_t passes = 0;
    for (; passes < kPassesPerRun; ++passes) {
        PassLanes lanes;
        lanes.backL = vaddq_u32(backs, vshlq_n_u32(vshrq_n_u32(sums, kPhaseBits), 1));
        if (vgetq_lane_u32(lanes.backL, 3) >= lastBack) break;
        const uint32x4_t phases = phasesOnTop(sums);
        if (leastPhase(phases) == 0) {
            *onGrid = true;
            break;
        }
        laneRows(f, phases, lanes);
        storeBlock(blocks[passes], lanes, f.rightOffset);
        sums = vaddq_u32(sums, fourFracs);
        backs = vaddq_u32(backs, fourWholeBytes);
    }
    return passes;
}

// The frame's last pass, of the 1 to 3 positions (4 when no full pass ran)
// left in the frame: `remaining` of its four outputs are stored.
template <int kChannels>
inline void lastPass(const rate_convert_state* st, const CoeffBank* bank, const WindowFrame& f,
                     const FrameWalk<kChannels>& walk, int16_t* dstL, int16_t* dstR,
                     int32_t remaining, int32x2_t gain) {
    // Places past the frame's end take its last input sample.
    const uint32_t lastOffset = static_cast<uint32_t>(walk.frameLen - 1 - walk.inPos);
    const PassLanes lanes = passLanes<true>(f, walk.phase, walk.curL, lastOffset);
    if (lanes.onGrid) {
        onePassByPosition<kChannels>(st, bank, walk, dstL, dstR, remaining, gain);
        return;
    }
    PassBlock block;
    storeBlock(block, lanes, f.rightOffset);
    int16_t left[4];
    int16_t right[4];
    sumBlocks<kChannels>(&block, 1, left, right, gain);
    for (int32_t k = 0; k < remaining; ++k) {
        dstL[k] = left[k];
        if (kChannels == 2) dstR[k] = right[k];
    }
}

// A frame through four-position passes: runs of passes off the grid (their
// addresses stored, then summed), a pass with a position on the grid found
// one by one, and the frame's last pass. The bank has reversed rows (width
// 16) and is the state's step's; choosePath has answered kWindows (in_pos in
// [0, L), so the frame has an output).
template <int kChannels>
JOV_NEON_FRAME_LOOP int32_t windowFrame(rate_convert_state* st, const CoeffBank* bank) {
    const int32x2_t gain = outputGain(st->out_gain);
    const WindowFrame f = windowFrameOf<kChannels>(st, bank);
    int16_t* const dstL = st->dst_left;
    int16_t* const dstR = kChannels == 2 ? st->dst_right : nullptr;
    FrameWalk<kChannels> walk(st);
    int32_t outputs = 0;
    PassBlock blocks[kPassesPerRun];
    for (;;) {
        bool onGrid;
        const int32_t passes = storeRun(f, walk, blocks, &onGrid);
        sumBlocks<kChannels>(blocks, passes, dstL + outputs,
                             kChannels == 2 ? dstR + outputs : nullptr, gain);
        walk.advanceMany(4 * passes);
        outputs += 4 * passes;
        if (onGrid) {
            onePassByPosition<kChannels>(st, bank, walk, dstL + outputs,
                                         kChannels == 2 ? dstR + outputs : nullptr, 4, gain);
            walk.advanceBy(4);
            outputs += 4;
        } else if (passes < kPassesPerRun) {
            break;
        }
    }
    if (walk.inFrame()) {
        FrameWalk<kChannels> ahead = walk;
        int32_t remaining = 1;
        for (ahead.advance(); remaining < 4 && ahead.inFrame(); ahead.advance()) ++remaining;
        lastPass<kChannels>(st, bank, f, walk, dstL + outputs,
                            kChannels == 2 ? dstR + outputs : nullptr, remaining, gain);
        walk.advanceBy(remaining);
        outputs += remaining;
    }
    return walk.finish(st, outputs);
}

}  // namespace
}  // namespace resampler
}  // namespace jov

#endif  // JOV_RESAMPLER_KERNELS_WINDOW_LOOP_NEON_H
