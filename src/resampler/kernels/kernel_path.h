// Which path a vector kernel takes for a frame, decided once for every ISA in
// integer code. The kernels with all three paths (NEON, AVX2) ask
// choosePath and run what it names; the SSE2 kernel has only the frame loop
// and runs it wherever choosePath does not answer kPortable.
//
//   kPortable      states outside what the vector paths serve (another
//                  table's tap counts, phases off the Q25 range, steps without
//                  a bank layout): the portable kernel, unchanged;
//   kPhaseClasses  advances that repeat after P = 1 to 4 outputs with a shape
//                  (P, D) of kServedShapes: one phase class at a time, 16
//                  outputs of a class side by side on vector lanes;
//   kWindows       9 to 16 taps per side (a bank with reversed rows) and an
//                  advance the phase classes do not serve: four output
//                  positions per pass, each output's taps in two spans of 16
//                  samples;
//   kFrameLoop     everything else: output by output, 8 taps per side at a
//                  time (frame_loop.h).
//
// The words of the plan, used in every kernel file:
//   phase      an output's position past cur, Q25 (0 <= phase < 2^25);
//   period P   outputs after which an advance repeats; class c holds outputs
//              c, c + P, c + 2P, ... of a frame;
//   stride D   whole input samples the P outputs of one period advance by;
//              the outputs of one class lie D samples apart;
//   residue r  a history position modulo D (a copy of the history split by
//              residue holds x[m + D j + r] at entry j of residue r);
//   block      16 outputs of one class, one per lane (kBlockLanes);
//   span       16 consecutive history samples, the taps of one side of one
//              output in the window path (kWindows, named for its spans);
//   history window  the 3L samples of a channel that a frame reads;
//   remaining  outputs (or samples) still to produce; counts are named for
//              what they count (outputs, passes, taps).
//
// A block on 16 lanes, output i of class c at x[n_c + D i] (n_c: the class's
// first output's sample, `centreAt` below):
//
//   lane      0        1          ...  15
//   output    c        c + P      ...  c + 15 P
//   sample    n_c      n_c + D    ...  n_c + 15 D
//
// Internal linkage: every kernel file compiles its own copy of the inline
// helpers, for its ISA; choosePath itself is compiled once, without vector
// instructions.
#ifndef JOV_RESAMPLER_KERNELS_KERNEL_PATH_H
#define JOV_RESAMPLER_KERNELS_KERNEL_PATH_H

#include <stdint.h>

#include "jov_rate_convert.h"
#include "resampler/engine_formats.h"
#include "resampler/kernels/coeff_bank.h"

namespace jov {
namespace resampler {

enum class KernelPath : int { kPortable, kPhaseClasses, kWindows, kFrameLoop };

// "portable", "phase classes", "windows", "frame loop".
const char* kernelPathName(KernelPath path);

// Outputs of one class per block.
constexpr int32_t kBlockLanes = 16;

// The phase-class shapes every ISA instantiates: up-sampling by 2, 3 and 4
// (D = 1), 3 : 2 (2, 3), 2 : 3 (3, 2), 3 : 4 (4, 3), and every P = 1 shape
// (equal rates and down-sampling by 2, 3 and 4). The planner plans no other;
// dispatchShape (below) runs only these.
struct ClassShape {
    int32_t period;  // P
    int32_t stride;  // D
};
constexpr ClassShape kServedShapes[] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 1},
                                        {2, 3}, {3, 1}, {3, 2}, {4, 1}, {4, 3}};
constexpr int32_t kServedShapeCount = sizeof(kServedShapes) / sizeof(kServedShapes[0]);

// The index of each (period, stride) with both 1 to 4 in kServedShapes, or -1:
// a look-up, as the planner asks for every period of every frame.
struct ShapeIndex {
    int8_t at[5][5];
};
constexpr ShapeIndex shapeIndexTable() {
    ShapeIndex t{};
    for (auto& row : t.at) {
        for (int8_t& entry : row) entry = -1;
    }
    for (int32_t i = 0; i < kServedShapeCount; ++i) {
        t.at[kServedShapes[i].period][kServedShapes[i].stride] = static_cast<int8_t>(i);
    }
    return t;
}
constexpr ShapeIndex kShapeIndex = shapeIndexTable();

// The index of (period, stride) in kServedShapes, or -1.
constexpr int32_t servedShapeIndex(int32_t period, int32_t stride) {
    if (period < 1 || period > 4 || stride < 1 || stride > 4) return -1;
    return kShapeIndex.at[period][stride];
}

// One class as the frame sees it.
struct PhaseClass {
    int32_t backAt;       // the first backward tap's sample of lane 0, from cur
    int32_t centreAt;     // x[n] of lane 0, from cur
    bool centre;          // phase 0: the output falls on x[n], which adds the centre term
    const int16_t* rowB;  // backward coefficients, zero beyond the taps
    const int16_t* rowF;  // forward coefficients
    int32_t rowAtB;       // the table offsets of the two rows (bank rows rowAtB, rowAtF)
    int32_t rowAtF;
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

// The path of the frame `st` is about to convert, with `bank` the bank a
// kernel would take (coeffBankFor(filter_step), or null). For kPhaseClasses,
// `classes` (when given) receives the plan the path runs.
KernelPath choosePath(const rate_convert_state* st, const CoeffBank* bank,
                      PhaseClassPlan* classes = nullptr);

namespace {

// States the vector paths serve: a step with a bank layout, the tap counts of
// that step, and phases on the 2^25 grid. Anything else goes to the portable
// kernel, which then computes what it always would.
inline bool vectorPathServes(const rate_convert_state* st) {
    const int32_t s = st->filter_step;
    if (s < kMinBankStep || s > kMaxBankStep) return false;
    if (st->tap_groups < 0 || st->tap_rem < 0 || st->tap_rem > 7) return false;
    if (!tapsMatchStep(kGroupTaps * st->tap_groups + st->tap_rem, s)) return false;
    if (st->phase < 0 || st->phase >= kPhaseOne) return false;
    if (st->phase_inc_frac < 0 || st->phase_inc_frac >= kPhaseOne) return false;
    return st->phase_inc_int >= 0;
}

// Where an output's taps start: the table offsets of its backward and
// forward taps (the rows of the step's bank), and the first backward tap
// relative to x[n]. At phase 0 the output falls on x[n] itself, which is the
// centre term, and the backward taps begin at x[n-1].
struct TapRows {
    int32_t rowB;
    int32_t rowF;
    int32_t backAt;
};

inline TapRows tapRowsAt(int32_t s, int32_t phase) {
    if (phase == 0) return TapRows{s, s, -1};
    return TapRows{(s * (phase >> kPhaseToGridShift)) >> kGridBits,
                   (s * ((kPhaseOne - phase) >> kPhaseToGridShift)) >> kGridBits, 0};
}

// How the frame loop runs a state: the group count it sums with vector
// instructions, the remainder taps left to scalar code, and whether the
// coefficient rows come from the bank.
struct VectorPlan {
    int32_t vecGroups;
    int32_t scalarRem;
    bool useBank;
};

inline VectorPlan vectorPlanFor(const rate_convert_state* st, const CoeffBank* bank) {
    // The remainder taps can be summed as one more group of 8 with zero
    // coefficients when the 8 samples on each side stay inside the 3L history
    // window: outputs lie in its middle third, so 8 (G + 1) <= L suffices.
    const int32_t groups = st->tap_groups;
    const int32_t rem = st->tap_rem;
    const bool padRem = rem != 0 && kGroupTaps * (groups + 1) <= st->frame_len;
    // Banks are built from interp_filt for their own step; anything else
    // gathers from the state's table.
    const bool useBank =
        bank != nullptr && bank->step == st->filter_step && st->coeffs == interp_filt;
    return VectorPlan{groups + (padRem ? 1 : 0), padRem ? 0 : rem, useBank};
}

// Runs `run.template apply<P, D>()` for the plan's shape, one instantiation
// per entry of kServedShapes; a shape not in the table runs nothing and
// returns run.refused(), so that a missing entry can never run another
// shape's kernel.
template <int32_t kIndex, class Run>
inline int32_t dispatchShapeFrom(int32_t index, Run& run) {
    if constexpr (kIndex == kServedShapeCount) {
        return run.refused();
    } else {
        if (index == kIndex) {
            return run.template apply<kServedShapes[kIndex].period, kServedShapes[kIndex].stride>();
        }
        return dispatchShapeFrom<kIndex + 1>(index, run);
    }
}

template <class Run>
inline int32_t dispatchShape(int32_t period, int32_t stride, Run& run) {
    const int32_t index = servedShapeIndex(period, stride);
    if (index < 0) return run.refused();
    return dispatchShapeFrom<0>(index, run);
}

}  // namespace
}  // namespace resampler
}  // namespace jov

#endif  // JOV_RESAMPLER_KERNELS_KERNEL_PATH_H
