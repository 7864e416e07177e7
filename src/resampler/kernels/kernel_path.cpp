// The path choice of the vector kernels and the plan of the phase-class path
// (kernel_path.h), in integer code compiled once for every ISA.
//
// When P outputs in a row (P = 1 to 4) advance the input by D whole samples
// (D = 1 to 4) and leave the phase where it was, or so close that no
// output's coefficient rows change within the frame, outputs c, c + P, c +
// 2P, ... (class c) share their two coefficient rows and lie D samples apart.
// The plan says where each class starts, which rows it takes, and how many
// blocks the frame has. Examples: equal rates and down-sampling by 2, 3 or 4
// (P = 1, D = 1 to 4), up-sampling by 2 (P = 2, D = 1) and by 3 (P = 3, D = 1,
// the phase drifting by one unit per period), 3 : 2 (P = 2, D = 3).
#include "resampler/kernels/kernel_path.h"

#include "jov_rate_convert.h"
#include "resampler/engine_formats.h"
#include "resampler/kernels/coeff_bank.h"

namespace jov {
namespace resampler {
namespace {

// ceil(x / d) for d = 1 to 4 and 0 <= x <= 10924, without a division.
int32_t ceilDivSmall(int32_t x, int32_t d) {
    static const int32_t kReciprocal[5] = {0, 65536, 32768, 21846, 16384};
    return ((x + d - 1) * kReciprocal[d]) >> 16;
}

// Plans class c, and checks that every output it has in the frame keeps the
// rows and the position (n + D m) of its first: the phases phase + m * drift
// stay within [0, 2^25) (no carry), and with a drift, in one open interval
// between grid points (so that a and b stay). `outputs`: the class's count.
bool planClass(const rate_convert_state* st, int32_t c, int32_t stride, int32_t drift,
               const CoeffBank* bank, PhaseClassPlan& plan, int32_t& outputs) {
    const int32_t L = st->frame_len;
    const int32_t s = st->filter_step;
    const int32_t sum = st->phase + c * st->phase_inc_frac;
    const int32_t n = st->in_pos + c * st->phase_inc_int + (sum >> kPhaseBits);
    const int32_t phase = sum & (kPhaseOne - 1);
    outputs = n < L ? ceilDivSmall(L - n, stride) : 0;
    if (outputs > 0 && drift != 0) {
        const int64_t last = phase + static_cast<int64_t>(outputs - 1) * drift;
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
    pc.rowAtB = rows.rowB;
    pc.rowAtF = rows.rowF;
    if (bank != nullptr) {
        pc.rowB = bank->row(rows.rowB);
        pc.rowF = bank->row(rows.rowF);
    } else {
        const int32_t taps = kGroupTaps * st->tap_groups + st->tap_rem;
        const int32_t width = widthForTaps(taps);
        gatherCoeffRow(interp_filt, s, taps, width, rows.rowB, plan.gathered[2 * c]);
        gatherCoeffRow(interp_filt, s, taps, width, rows.rowF, plan.gathered[2 * c + 1]);
        pc.rowB = plan.gathered[2 * c];
        pc.rowF = plan.gathered[2 * c + 1];
    }
    return true;
}

// Finds the least period P (1 to 4) whose classes serve the frame, with a
// shape of kServedShapes, and plans them. `bank` is the step's bank or null
// (rows gathered). The state is one the vector paths serve, with interp_filt
// as its table and in_pos in [0, L).
bool planPhaseClasses(const rate_convert_state* st, const CoeffBank* bank, PhaseClassPlan& plan) {
    const int32_t L = st->frame_len;
    const int32_t taps = kGroupTaps * st->tap_groups + st->tap_rem;
    for (int32_t period = 1; period <= 4; ++period) {
        const int32_t advance = period * st->phase_inc_frac;
        const int32_t carried = (advance + kPhaseOne / 2) >> kPhaseBits;
        const int32_t drift = advance - (carried << kPhaseBits);
        const int32_t stride = period * st->phase_inc_int + carried;
        if (servedShapeIndex(period, stride) < 0) continue;
        // Class 0 has at least (L - in_pos) / D outputs, whose phases a
        // drift spreads over more than one grid interval: a cheap refusal of
        // the advances that do not repeat.
        const int64_t spread =
            static_cast<int64_t>(drift < 0 ? -drift : drift) * (L - st->in_pos - stride);
        if (spread >= static_cast<int64_t>(stride) << kPhaseToGridShift) continue;
        int32_t outputs = 0;
        int32_t classOutputs[4];
        bool served = true;
        for (int32_t c = 0; c < period && served; ++c) {
            served = planClass(st, c, stride, drift, bank, plan, classOutputs[c]);
            outputs += classOutputs[c];
        }
        if (!served) continue;
        // Every block reads, for each class, from its first backward tap
        // less the taps to its last lane's forward taps plus a chunk; all of
        // it must lie in the history window [cur - L - in_pos, cur + 2L -
        // in_pos).
        const int32_t blocks = (classOutputs[0] + kBlockLanes - 1) / kBlockLanes;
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

}  // namespace

const char* kernelPathName(KernelPath path) {
    switch (path) {
        case KernelPath::kPortable:
            return "portable";
        case KernelPath::kPhaseClasses:
            return "phase classes";
        case KernelPath::kWindows:
            return "windows";
        case KernelPath::kFrameLoop:
            return "frame loop";
    }
    return "?";
}

KernelPath choosePath(const rate_convert_state* st, const CoeffBank* bank,
                      PhaseClassPlan* classes) {
    if (!vectorPathServes(st)) return KernelPath::kPortable;
    // The phase classes and the windows walk a frame from in_pos within it;
    // other states (which no streaming call leaves) take the frame loop.
    if (st->in_pos < 0 || st->in_pos >= st->frame_len) return KernelPath::kFrameLoop;
    const VectorPlan plan = vectorPlanFor(st, bank);
    // The phase classes fold the centre term h[0] = 4096 into a partial sum,
    // which holds for interp_filt only; without a bank they gather its rows.
    if (st->coeffs == interp_filt) {
        PhaseClassPlan own;
        if (planPhaseClasses(st, plan.useBank ? bank : nullptr, classes ? *classes : own)) {
            return KernelPath::kPhaseClasses;
        }
    }
    // Two groups (one of them possibly the padded remainder) read 16 samples
    // on each side, as the spans of the window path do.
    if (plan.useBank && bank->reversed != nullptr && plan.scalarRem == 0 && plan.vecGroups == 2) {
        return KernelPath::kWindows;
    }
    return KernelPath::kFrameLoop;
}

}  // namespace resampler
}  // namespace jov
