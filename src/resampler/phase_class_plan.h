// The planning of the vector kernels' phase-class path, which is integer
// logic only: when P outputs in a row (P = 1 to 4) advance the input by D
// whole samples (D = 1 to 4) and leave the phase where it was, or so close
// that no output's coefficient rows change within the frame, outputs c, c +
// P, c + 2P, ... (class c) share their two coefficient rows and lie D samples
// apart. A kernel then computes a class's outputs side by side on vector
// lanes, in blocks of kBlockLanes outputs of one class; the plan says where
// each class starts, which rows it takes, and how many blocks the frame has.
//
// Examples: equal rates and down-sampling by 2, 3 or 4 (P = 1, D = 1 to 4),
// up-sampling by 2 (P = 2, D = 1) and by 3 (P = 3, D = 1, the phase drifting
// by one unit per period), 3 : 2 (P = 2, D = 3).
//
// Include after resample_frame_loop.h (whose JOV_KERNEL_TARGET and tap rows
// this takes); internal linkage, as there.
#ifndef JOV_RESAMPLER_PHASE_CLASS_PLAN_H
#define JOV_RESAMPLER_PHASE_CLASS_PLAN_H

#include <stdint.h>

#include "jov_rate_convert.h"
#include "resampler/coeff_bank.h"
#include "resampler/engine_formats.h"
#include "resampler/resample_frame_loop.h"

namespace jov {
namespace resampler {
namespace {

// Outputs of one class per block; every block reads, for each class, the
// samples of kBlockLanes lanes D samples apart.
constexpr int32_t kBlockLanes = 16;

// One class as the frame sees it.
struct PhaseClass {
    int32_t backAt;       // the first backward tap's sample of lane 0, from cur
    int32_t centreAt;     // x[n] of lane 0, from cur
    bool centre;          // phase 0: the output falls on x[n], which adds the centre term
    const int16_t* rowB;  // backward coefficients, zero beyond the taps
    const int16_t* rowF;  // forward coefficients
};

struct PhaseClassPlan {
    int32_t period;   // P
    int32_t stride;   // D
    int32_t outputs;  // outputs of the frame
    int32_t blocks;   // blocks of 16 P outputs, the last possibly partly stored
    PhaseClass classes[4];
    // Rows gathered from the table when there is no bank.
    alignas(16) int16_t gathered[8][kMaxTapWidth];
};

// ceil(x / d) for d = 1 to 4 and 0 <= x <= 10924, without a division.
JOV_KERNEL_TARGET inline int32_t ceilDivSmall(int32_t x, int32_t d) {
    static const int32_t kReciprocal[5] = {0, 65536, 32768, 21846, 16384};
    return ((x + d - 1) * kReciprocal[d]) >> 16;
}

// The shapes the frame loops are instantiated for: up-sampling by 2, 3 and
// 4 (D = 1), 3 : 2, 2 : 3 and 3 : 4, and every P = 1 shape (equal rates and
// down-sampling by 2, 3 and 4).
JOV_KERNEL_TARGET inline bool shapeServed(int32_t period, int32_t stride) {
    if (period == 1) return stride >= 1 && stride <= 4;
    if (period == 3) return stride == 1 || stride == 2;
    return stride == 1 || stride == 3;
}

// Plans one class, and checks that every output it has in the frame keeps
// the rows and the position (n + D m) of its first: the phases
// phase + m * drift stay within [0, 2^25) (no carry), and with a drift, in
// one open interval between grid points (so that a and b stay).
JOV_KERNEL_TARGET inline bool planClass(const rate_convert_state* st, int32_t c, int32_t stride,
                                        int32_t drift, const CoeffBank* bank, PhaseClassPlan& plan,
                                        int32_t& count) {
    const int32_t L = st->frame_len;
    const int32_t s = st->filter_step;
    const int32_t sum = st->phase + c * st->phase_inc_frac;
    const int32_t n = st->in_pos + c * st->phase_inc_int + (sum >> kPhaseBits);
    const int32_t phase = sum & (kPhaseOne - 1);
    count = n < L ? ceilDivSmall(L - n, stride) : 0;
    if (count > 0 && drift != 0) {
        const int64_t last = phase + static_cast<int64_t>(count - 1) * drift;
        if (last < 0 || last >= kPhaseOne) return false;
        const int32_t lastPhase = static_cast<int32_t>(last);
        constexpr int32_t kBelowGrid = (1 << kPhaseToGridShift) - 1;
        if ((phase >> kPhaseToGridShift) != (lastPhase >> kPhaseToGridShift)) return false;
        if ((phase & kBelowGrid) == 0 || (lastPhase & kBelowGrid) == 0) return false;
    }
    PhaseClass& pc = plan.classes[c];
    const TapRows rows = tapRowsAt(s, phase);
    pc.centre = phase == 0;
    pc.centreAt = n - st->in_pos;
    pc.backAt = pc.centreAt + rows.backAt;
    const int32_t rowB = rows.rowB;
    const int32_t rowF = rows.rowF;
    if (bank != nullptr) {
        pc.rowB = bank->row(rowB);
        pc.rowF = bank->row(rowF);
    } else {
        const int32_t taps = kGroupTaps * st->tap_groups + st->tap_rem;
        const int32_t width = widthForTaps(taps);
        gatherCoeffRow(interp_filt, s, taps, width, rowB, plan.gathered[2 * c]);
        gatherCoeffRow(interp_filt, s, taps, width, rowF, plan.gathered[2 * c + 1]);
        pc.rowB = plan.gathered[2 * c];
        pc.rowF = plan.gathered[2 * c + 1];
    }
    return true;
}

// Finds the least period P (1 to 4) whose classes serve the frame, and plans
// them. `bank` is the step's bank or null (rows gathered). The state must be
// one the vector path serves, with interp_filt as its table.
JOV_KERNEL_TARGET inline bool planPhaseClasses(const rate_convert_state* st, const CoeffBank* bank,
                                               PhaseClassPlan& plan) {
    const int32_t L = st->frame_len;
    const int32_t taps = kGroupTaps * st->tap_groups + st->tap_rem;
    if (st->in_pos < 0 || st->in_pos >= L) return false;
    for (int32_t period = 1; period <= 4; ++period) {
        const int32_t advance = period * st->phase_inc_frac;
        const int32_t whole = (advance + kPhaseOne / 2) >> kPhaseBits;
        const int32_t drift = advance - (whole << kPhaseBits);
        const int32_t stride = period * st->phase_inc_int + whole;
        if (!shapeServed(period, stride)) continue;
        // Class 0 has at least (L - in_pos) / D outputs, whose phases a
        // drift spreads over more than one grid interval: a cheap refusal of
        // the advances that do not repeat.
        const int64_t spread =
            static_cast<int64_t>(drift < 0 ? -drift : drift) * (L - st->in_pos - stride);
        if (spread >= static_cast<int64_t>(stride) << kPhaseToGridShift) continue;
        int32_t outputs = 0;
        int32_t counts[4];
        bool served = true;
        for (int32_t c = 0; c < period && served; ++c) {
            served = planClass(st, c, stride, drift, bank, plan, counts[c]);
            outputs += counts[c];
        }
        if (!served) continue;
        // Every block reads, for each class, from its first backward tap
        // less the taps to its last lane's forward taps plus a chunk; all of
        // it must lie in the history window [cur - L - in_pos, cur + 2L -
        // in_pos).
        const int32_t blocks = (counts[0] + kBlockLanes - 1) / kBlockLanes;
        for (int32_t c = 0; c < period && served; ++c) {
            const PhaseClass& pc = plan.classes[c];
            const int32_t lowest = pc.backAt - (taps - 1);
            const int32_t highest =
                pc.centreAt + stride * (kBlockLanes * blocks - 1) + taps + stride - 1;
            served = lowest >= -(L + st->in_pos) && highest < 2 * L - st->in_pos;
        }
        if (!served) continue;
        plan.period = period;
        plan.stride = stride;
        plan.outputs = outputs;
        plan.blocks = blocks;
        return true;
    }
    return false;
}

// Leaves the state where the portable kernel would after the plan's outputs:
// the walk after `outputs` positions, shifted by one frame.
JOV_KERNEL_TARGET inline int32_t finishPhaseClasses(rate_convert_state* st,
                                                    const PhaseClassPlan& plan, int channels) {
    const int64_t sum = st->phase + static_cast<int64_t>(plan.outputs) * st->phase_inc_frac;
    const int32_t moved =
        plan.outputs * st->phase_inc_int + static_cast<int32_t>(sum >> kPhaseBits);
    const int32_t shift = moved - st->frame_len;
    st->phase = static_cast<int32_t>(sum & (kPhaseOne - 1));
    st->in_pos = static_cast<int16_t>(st->in_pos + shift);
    st->cur_left += shift;
    if (channels == 2) st->cur_right += shift;
    return plan.outputs;
}

}  // namespace
}  // namespace resampler
}  // namespace jov

#endif  // JOV_RESAMPLER_PHASE_CLASS_PLAN_H
