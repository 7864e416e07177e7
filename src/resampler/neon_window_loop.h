// The NEON kernels' path for filters of 9 to 16 taps per side (steps 302 and
// up: every up-sampling and 48000->44100) whose advance does not repeat
// within a few outputs. An output's taps then lie in two windows of 16
// history samples: backward x[n+b-15 .. n+b] (b = -1 at phase 0, else 0)
// against the bank's reversed row, forward x[n+1 .. n+16] against the plain
// row. Each window and each row is one de-interleaving load (vld2: even lanes
// in one vector, odd in the other, so that sample and coefficient pairs stay
// matched), and the backward window's upper half and the forward window's
// lower half hold the group's products, the other halves the remainder's.
//
// A pass takes four output positions. Their addresses are computed on vector
// lanes (phases, carries, rows, windows) and moved to core registers two at
// a time; passes with an output on the grid (phase 0, which moves the
// backward window and adds the centre term) compute their addresses one by
// one instead. For two channels each position's rows are loaded once. The
// four outputs' group and remainder sums reduce together, each shifted on its
// own, and are scaled and saturated on vector lanes.
//
// Only resample_neon.cpp includes this file; it is compiled with NEON.
#ifndef JOV_RESAMPLER_NEON_WINDOW_LOOP_H
#define JOV_RESAMPLER_NEON_WINDOW_LOOP_H

#include <arm_neon.h>
#include <stdint.h>

#include "jov_rate_convert.h"
#include "resampler/coeff_bank.h"
#include "resampler/engine_formats.h"
#include "resampler/frame_walk.h"
#include "resampler/neon_lanes.h"
#include "resampler/resample_frame_loop.h"

namespace jov {
namespace resampler {
namespace {

static_assert(kReversedRowWidth == 16, "a window is 16 taps, one vld2 of two vectors");

// The coefficient rows of one output, de-interleaved.
struct WindowRows {
    int16x8x2_t back;  // reversed row: lane j pairs with x[n+b-15+j], tap 15 - j
    int16x8x2_t fwd;   // row: lane j pairs with x[n+1+j], tap j
};

JOV_NEON_INLINE WindowRows loadRows(const int16_t* rowB, const int16_t* rowF) {
    return WindowRows{vld2q_s16(rowB), vld2q_s16(rowF)};
}

// The group and remainder sums of one output (four lanes each).
struct WindowSums {
    int32x4_t group;
    int32x4_t rem;
};

JOV_NEON_INLINE WindowSums windowSums(const int16_t* back, const int16_t* fwd,
                                      const WindowRows& rows) {
    const int16x8x2_t x = vld2q_s16(back);
    const int16x8x2_t y = vld2q_s16(fwd);
    int32x4_t group = vmull_s16(vget_high_s16(x.val[0]), vget_high_s16(rows.back.val[0]));
    group = vmlal_s16(group, vget_high_s16(x.val[1]), vget_high_s16(rows.back.val[1]));
    group = vmlal_s16(group, vget_low_s16(y.val[0]), vget_low_s16(rows.fwd.val[0]));
    group = vmlal_s16(group, vget_low_s16(y.val[1]), vget_low_s16(rows.fwd.val[1]));
    int32x4_t rem = vmull_s16(vget_low_s16(x.val[0]), vget_low_s16(rows.back.val[0]));
    rem = vmlal_s16(rem, vget_low_s16(x.val[1]), vget_low_s16(rows.back.val[1]));
    rem = vmlal_s16(rem, vget_high_s16(y.val[0]), vget_high_s16(rows.fwd.val[0]));
    rem = vmlal_s16(rem, vget_high_s16(y.val[1]), vget_high_s16(rows.fwd.val[1]));
    return WindowSums{group, rem};
}

// One output's group and remainder totals, lanes 0 and 1.
JOV_NEON_INLINE int32x2_t outputTotals(const WindowSums& w) {
    return vpadd_s32(vadd_s32(vget_low_s32(w.group), vget_high_s32(w.group)),
                     vadd_s32(vget_low_s32(w.rem), vget_high_s32(w.rem)));
}

// The four accumulators of a pass from its outputs' totals: each output's
// group and remainder partial sums, shifted on their own, then added.
JOV_NEON_INLINE int32x4_t passAccumulators(int32x2_t t0, int32x2_t t1, int32x2_t t2, int32x2_t t3) {
    const int32x4_t s01 = vshrq_n_s32(vcombine_s32(t0, t1), kPartialShift);
    const int32x4_t s23 = vshrq_n_s32(vcombine_s32(t2, t3), kPartialShift);
    return vcombine_s32(vpadd_s32(vget_low_s32(s01), vget_high_s32(s01)),
                        vpadd_s32(vget_low_s32(s23), vget_high_s32(s23)));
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
};

inline uint32_t addressOf(const int16_t* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

inline const int16_t* pointerAt(uint32_t address) {
    return reinterpret_cast<const int16_t*>(static_cast<uintptr_t>(address));
}

// With kClamp, offsets beyond lastOffset (the places of a frame's last pass
// past the frame's end) are moved back to it, so that their windows stay
// inside the history; their results are not stored.
template <bool kClamp>
JOV_NEON_INLINE PassLanes passLanes(const WindowFrame& f, int32_t phase, const int16_t* cur,
                                    uint32_t lastOffset) {
    const uint32x4_t one = vdupq_n_u32(kPhaseOne);
    const uint32x4_t sums = vaddq_u32(vdupq_n_u32(static_cast<uint32_t>(phase)), f.fracSteps);
    const uint32x4_t phases = vandq_u32(sums, vdupq_n_u32(kPhaseOne - 1));
    uint32x4_t offsets = vsraq_n_u32(f.intSteps, sums, kPhaseBits);
    if (kClamp) offsets = vminq_u32(offsets, vdupq_n_u32(lastOffset));
    const uint32x4_t a = vshrq_n_u32(phases, kPhaseToGridShift);
    const uint32x4_t b = vshrq_n_u32(vsubq_u32(one, phases), kPhaseToGridShift);
    const uint32x4_t rowB = vshrq_n_u32(vmulq_u32(f.s, a), kGridBits);
    const uint32x4_t rowF = vshrq_n_u32(vmulq_u32(f.s, b), kGridBits);
    constexpr uint32_t kRowBytes = kReversedRowWidth * sizeof(int16_t);
    PassLanes p;
    p.rowB = vmlaq_n_u32(f.reversed, rowB, kRowBytes);
    p.rowF = vmlaq_n_u32(f.rows, rowF, kRowBytes);
    p.backL = vmlaq_n_u32(vdupq_n_u32(addressOf(cur - (kReversedRowWidth - 1))), offsets,
                          sizeof(int16_t));
    const uint16x4_t zero = vmovn_u32(vceqq_u32(phases, vdupq_n_u32(0)));
    p.onGrid = vget_lane_u64(vreinterpret_u64_u16(zero), 0) != 0;
    return p;
}

// Lanes k and k + 1 of v as two pointers (one move from a vector register
// to two core registers).
JOV_NEON_INLINE void lanePair(uint32x2_t v, const int16_t*& p0, const int16_t*& p1) {
    const uint64_t both = vget_lane_u64(vreinterpret_u64_u32(v), 0);
    p0 = pointerAt(static_cast<uint32_t>(both));
    p1 = pointerAt(static_cast<uint32_t>(both >> 32));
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

inline void passAddresses(const rate_convert_state* st, const CoeffBank* bank, int32_t phase,
                          const int16_t* x, int32_t count, PassAddresses& out) {
    const int32_t s = st->filter_step;
    for (int32_t k = 0; k < 4; ++k) {
        if (k == count) {
            // Places past the frame's end repeat the last one in it.
            for (; k < 4; ++k) {
                out.back[k] = out.back[k - 1];
                out.fwd[k] = out.fwd[k - 1];
                out.rowB[k] = out.rowB[k - 1];
                out.rowF[k] = out.rowF[k - 1];
                out.centre[k] = 0;
            }
            return;
        }
        const TapRows rows = tapRowsAt(s, phase);
        out.back[k] = x + rows.backAt - (kReversedRowWidth - 1);
        out.fwd[k] = x + 1;
        out.rowB[k] = bank->reversed + rows.rowB * kReversedRowWidth;
        out.rowF[k] = bank->row(rows.rowF);
        out.centre[k] = phase == 0 ? (x[0] * st->coeffs[0]) >> kPartialShift : 0;
        phase += st->phase_inc_frac;
        x += st->phase_inc_int;
        if (phase >= kPhaseOne) {
            phase -= kPhaseOne;
            ++x;
        }
    }
}

// Outputs of one channel from pass addresses.
JOV_NEON_INLINE int16x4_t passOutputs(const PassAddresses& a, int32x4_t gain) {
    const int32x2_t t0 =
        outputTotals(windowSums(a.back[0], a.fwd[0], loadRows(a.rowB[0], a.rowF[0])));
    const int32x2_t t1 =
        outputTotals(windowSums(a.back[1], a.fwd[1], loadRows(a.rowB[1], a.rowF[1])));
    const int32x2_t t2 =
        outputTotals(windowSums(a.back[2], a.fwd[2], loadRows(a.rowB[2], a.rowF[2])));
    const int32x2_t t3 =
        outputTotals(windowSums(a.back[3], a.fwd[3], loadRows(a.rowB[3], a.rowF[3])));
    return scaleFour(vaddq_s32(passAccumulators(t0, t1, t2, t3), vld1q_s32(a.centre)), gain);
}

// Two positions' addresses.
struct TwoPositions {
    const int16_t* back0;
    const int16_t* back1;
    const int16_t* rowB0;
    const int16_t* rowB1;
    const int16_t* rowF0;
    const int16_t* rowF1;
};

// Positions 0 and 1 (kHigh false) or 2 and 3 (kHigh true) of a pass.
template <bool kHigh>
JOV_NEON_INLINE TwoPositions twoPositions(const PassLanes& lanes) {
    TwoPositions p;
    lanePair(kHigh ? vget_high_u32(lanes.backL) : vget_low_u32(lanes.backL), p.back0, p.back1);
    lanePair(kHigh ? vget_high_u32(lanes.rowB) : vget_low_u32(lanes.rowB), p.rowB0, p.rowB1);
    lanePair(kHigh ? vget_high_u32(lanes.rowF) : vget_low_u32(lanes.rowF), p.rowF0, p.rowF1);
    return p;
}

// The totals of two positions in one channel; `channel` is added to their
// backward window addresses.
JOV_NEON_INLINE void pairTotals(const TwoPositions& p, uint32_t channel, int32x2_t& t0,
                                int32x2_t& t1) {
    constexpr int32_t kW = kReversedRowWidth;
    const int16_t* const b0 = pointerAt(addressOf(p.back0) + channel);
    const int16_t* const b1 = pointerAt(addressOf(p.back1) + channel);
    t0 = outputTotals(windowSums(b0, b0 + kW, loadRows(p.rowB0, p.rowF0)));
    t1 = outputTotals(windowSums(b1, b1 + kW, loadRows(p.rowB1, p.rowF1)));
}

// The accumulators of four positions off the grid in one channel, from the
// pass's address vectors; `channel` is added to every backward window
// address (0 for the left channel). The forward window follows the backward
// one.
JOV_NEON_INLINE int32x4_t offGridAccumulators(const PassLanes& lanes, uint32_t channel) {
    int32x2_t t0;
    int32x2_t t1;
    int32x2_t t2;
    int32x2_t t3;
    pairTotals(twoPositions<false>(lanes), channel, t0, t1);
    pairTotals(twoPositions<true>(lanes), channel, t2, t3);
    return passAccumulators(t0, t1, t2, t3);
}

// The totals of one position off the grid in both channels, its rows loaded
// once.
struct StereoTotals {
    int32x2_t left;
    int32x2_t right;
};

JOV_NEON_INLINE StereoTotals stereoTotals(const int16_t* back, const int16_t* rowB,
                                          const int16_t* rowF, uint32_t rightOffset) {
    constexpr int32_t kW = kReversedRowWidth;
    const WindowRows rows = loadRows(rowB, rowF);
    const int32x2_t left = outputTotals(windowSums(back, back + kW, rows));
    const int16_t* const r = pointerAt(addressOf(back) + rightOffset);
    return StereoTotals{left, outputTotals(windowSums(r, r + kW, rows))};
}

// The totals of two positions in both channels.
JOV_NEON_INLINE void stereoPairTotals(const TwoPositions& p, uint32_t rightOffset, StereoTotals& t0,
                                      StereoTotals& t1) {
    t0 = stereoTotals(p.back0, p.rowB0, p.rowF0, rightOffset);
    t1 = stereoTotals(p.back1, p.rowB1, p.rowF1, rightOffset);
}

// Both channels' accumulators of four positions off the grid.
JOV_NEON_INLINE int32x4x2_t offGridStereo(const PassLanes& lanes, uint32_t rightOffset) {
    StereoTotals t0;
    StereoTotals t1;
    StereoTotals t2;
    StereoTotals t3;
    stereoPairTotals(twoPositions<false>(lanes), rightOffset, t0, t1);
    stereoPairTotals(twoPositions<true>(lanes), rightOffset, t2, t3);
    int32x4x2_t out;
    out.val[0] = passAccumulators(t0.left, t1.left, t2.left, t3.left);
    out.val[1] = passAccumulators(t0.right, t1.right, t2.right, t3.right);
    return out;
}

// One pass whose positions are found one by one (any phase), for both
// channels; `count` of its four outputs are stored.
template <int kChannels>
inline void onePassByPosition(const rate_convert_state* st, const CoeffBank* bank, int32_t phase,
                              const int16_t* curL, const int16_t* curR, int16_t* dstL,
                              int16_t* dstR, int32_t count, int32x4_t gain) {
    PassAddresses a;
    passAddresses(st, bank, phase, curL, count, a);
    storeOutputs(dstL, passOutputs(a, gain), count);
    if (kChannels == 2) {
        passAddresses(st, bank, phase, curR, count, a);
        storeOutputs(dstR, passOutputs(a, gain), count);
    }
}

// A frame through four-position passes. The bank has reversed rows (width
// 16) and is the state's step's; the state is one the vector path serves,
// with in_pos in [0, L). Passes whose four positions all lie in the frame
// run in the loop below, then the frame's last pass, with fewer; passes with
// a position on the grid find their positions one by one.
template <int kChannels>
JOV_NEON_FRAME_LOOP int32_t windowFrame(rate_convert_state* st, const CoeffBank* bank) {
    const int32_t incFrac = st->phase_inc_frac;
    const int32_t incInt = st->phase_inc_int;
    const int32x4_t gain = outputGain(st->out_gain);
    WindowFrame f;
    const uint32_t frac = static_cast<uint32_t>(incFrac);
    const uint32_t whole = static_cast<uint32_t>(incInt);
    const uint32_t fracSteps[4] = {0, frac, 2 * frac, 3 * frac};
    const uint32_t intSteps[4] = {0, whole, 2 * whole, 3 * whole};
    f.fracSteps = vld1q_u32(fracSteps);
    f.intSteps = vld1q_u32(intSteps);
    f.s = vdupq_n_u32(static_cast<uint32_t>(st->filter_step));
    f.reversed = vdupq_n_u32(addressOf(bank->reversed));
    f.rows = vdupq_n_u32(addressOf(bank->rows));
    // The left and right windows of a position lie this many bytes apart.
    const uint32_t rightOffset =
        kChannels == 2 ? addressOf(st->cur_right) - addressOf(st->cur_left) : 0;
    const int32_t L = st->frame_len;
    const int16_t* const start = st->cur_left;
    // The first input sample past the frame, for the left channel.
    const int16_t* const end = start - st->in_pos + L;
    int16_t* dstL = st->dst_left;
    int16_t* dstR = kChannels == 2 ? st->dst_right : nullptr;
    const int32_t threeFrac = 3 * incFrac;
    const int32_t threeInt = 3 * incInt;
    const int32_t fourFrac = 4 * incFrac;
    const int32_t fourInt = 4 * incInt;

    int32_t phase = st->phase;
    const int16_t* cur = start;
    int32_t n = 0;
    // While the pass's fourth position lies in the frame.
    while (cur + threeInt + ((phase + threeFrac) >> kPhaseBits) < end) {
        const PassLanes lanes = passLanes<false>(f, phase, cur, 0);
        if (!lanes.onGrid) {
            if (kChannels == 2) {
                const int32x4x2_t accs = offGridStereo(lanes, rightOffset);
                vst1_s16(dstL, scaleFour(accs.val[0], gain));
                vst1_s16(dstR, scaleFour(accs.val[1], gain));
            } else {
                vst1_s16(dstL, scaleFour(offGridAccumulators(lanes, 0), gain));
            }
        } else {
            onePassByPosition<kChannels>(
                st, bank, phase, cur, pointerAt(addressOf(cur) + rightOffset), dstL, dstR, 4, gain);
        }
        const int32_t sum = phase + fourFrac;
        phase = sum & (kPhaseOne - 1);
        cur += fourInt + (sum >> kPhaseBits);
        dstL += 4;
        if (kChannels == 2) dstR += 4;
        n += 4;
    }
    // The last pass, unless the frame ended with the last full one: its
    // first position (the frame's first output, when no full pass ran) and
    // those after it that lie in the frame.
    if (n == 0 || cur < end) {
        int32_t count = 1;
        int32_t sum = phase;
        const int16_t* next = cur;
        for (int32_t k = 1; k < 4; ++k) {
            sum += incFrac;
            next += incInt + (sum >> kPhaseBits);
            sum &= kPhaseOne - 1;
            if (next >= end) break;
            ++count;
        }
        const uint32_t lastOffset = static_cast<uint32_t>(end - 1 - cur);
        const PassLanes lanes = passLanes<true>(f, phase, cur, lastOffset);
        if (!lanes.onGrid) {
            storeOutputs(dstL, scaleFour(offGridAccumulators(lanes, 0), gain), count);
            if (kChannels == 2) {
                storeOutputs(dstR, scaleFour(offGridAccumulators(lanes, rightOffset), gain), count);
            }
        } else {
            onePassByPosition<kChannels>(st, bank, phase, cur,
                                         pointerAt(addressOf(cur) + rightOffset), dstL, dstR, count,
                                         gain);
        }
        n += count;
        for (int32_t k = 0; k < count; ++k) {
            phase += incFrac;
            cur += incInt;
            if (phase >= kPhaseOne) {
                phase -= kPhaseOne;
                ++cur;
            }
        }
    }
    const int32_t shift = static_cast<int32_t>(cur - start) - L;
    st->phase = phase;
    st->in_pos = static_cast<int16_t>(st->in_pos + shift);
    st->cur_left += shift;
    if (kChannels == 2) st->cur_right += shift;
    return n;
}

}  // namespace
}  // namespace resampler
}  // namespace jov

#endif  // JOV_RESAMPLER_NEON_WINDOW_LOOP_H
