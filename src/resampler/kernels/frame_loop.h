// The frame loop the vector kernels share: coefficient rows (from the step's
// bank, or gathered when it has none), remainder and centre terms, over the
// output positions and scaling of frame_walk.h. The ISA-specific part, a Dot
// class, sums groups of 8 taps per side into accumulator lanes, each group's
// 16-product partial sum shifted right by 3 on its own:
//
//   using Acc = ...;                  lanes of shifted partial sums
//   static Acc zero();
//   static int32_t total(Acc);        the sum of the lanes
//   template <int N> static Acc add(Acc, back, fwd, cb, cf, g);
//       adds groups g .. g+N-1 (N = 1 to 4): group j takes the backward
//       samples back[-8j-7 .. -8j] with cb[8j .. 8j+7] (back[-i] pairs with
//       cb[i]) and the forward samples fwd[8j .. 8j+7] with cf[8j .. 8j+7];
//   template <int N> static void add2(Acc&, Acc&, backL, fwdL, backR, fwdR,
//                                      cb, cf, g);   the same for two channels.
//
// Below it, resampleFrameOnPath: the one driver that runs the path
// choosePath names, over an ISA's paths.
//
// Include this file in one file per ISA, after defining JOV_KERNEL_TARGET as
// that file's target attribute (empty where the file's compile flags select
// the ISA): every function here carries it, and all of it has internal
// linkage, so each ISA gets its own copy compiled for it.
#ifndef JOV_RESAMPLER_KERNELS_FRAME_LOOP_H
#define JOV_RESAMPLER_KERNELS_FRAME_LOOP_H

#ifndef JOV_KERNEL_TARGET
#error "define JOV_KERNEL_TARGET (the kernel file's target attribute, or empty) first"
#endif

#include <stdint.h>

#include "jov_rate_convert.h"
#include "resampler/engine_formats.h"
#include "resampler/kernels/coeff_bank.h"
#include "resampler/kernels/frame_walk.h"
#include "resampler/kernels/kernel_path.h"
#include "resampler/kernels/resample_portable.h"

namespace jov {
namespace resampler {
namespace {

// The remainder taps of one side pair, summed one by one.
JOV_KERNEL_TARGET inline int32_t remainderSum(const int16_t* back, const int16_t* fwd,
                                              const int16_t* cb, const int16_t* cf, int32_t first,
                                              int32_t count) {
    int32_t sum = 0;
    for (int32_t k = first; k < first + count; ++k) sum += back[-k] * cb[k] + fwd[k] * cf[k];
    return sum;
}

// Sums `groups` groups in chunks of 4; kGroups > 0 fixes the count at compile
// time (the common steps), 0 takes it from `groups`.
template <class Dot, int kGroups>
JOV_KERNEL_TARGET inline int32_t groupSumsMono(const int16_t* back, const int16_t* fwd,
                                               const int16_t* cb, const int16_t* cf,
                                               int32_t groups) {
    typename Dot::Acc acc = Dot::zero();
    const int32_t count = kGroups > 0 ? kGroups : groups;
    int32_t g = 0;
    for (; g + 4 <= count; g += 4) acc = Dot::template add<4>(acc, back, fwd, cb, cf, g);
    switch (count - g) {
        case 3:
            acc = Dot::template add<3>(acc, back, fwd, cb, cf, g);
            break;
        case 2:
            acc = Dot::template add<2>(acc, back, fwd, cb, cf, g);
            break;
        case 1:
            acc = Dot::template add<1>(acc, back, fwd, cb, cf, g);
            break;
        default:
            break;
    }
    return Dot::total(acc);
}

template <class Dot, int kGroups>
JOV_KERNEL_TARGET inline void groupSumsStereo(const int16_t* backL, const int16_t* fwdL,
                                              const int16_t* backR, const int16_t* fwdR,
                                              const int16_t* cb, const int16_t* cf, int32_t groups,
                                              int32_t* accL, int32_t* accR) {
    typename Dot::Acc l = Dot::zero();
    typename Dot::Acc r = Dot::zero();
    const int32_t count = kGroups > 0 ? kGroups : groups;
    int32_t g = 0;
    for (; g + 4 <= count; g += 4) Dot::template add2<4>(l, r, backL, fwdL, backR, fwdR, cb, cf, g);
    switch (count - g) {
        case 3:
            Dot::template add2<3>(l, r, backL, fwdL, backR, fwdR, cb, cf, g);
            break;
        case 2:
            Dot::template add2<2>(l, r, backL, fwdL, backR, fwdR, cb, cf, g);
            break;
        case 1:
            Dot::template add2<1>(l, r, backL, fwdL, backR, fwdR, cb, cf, g);
            break;
        default:
            break;
    }
    *accL = Dot::total(l);
    *accR = Dot::total(r);
}

// One frame. kBank: coefficient rows from `bank` (else gathered per output);
// kGroups: the vector group count when fixed at compile time (else 0 and
// `vecGroups`); kScalarRem: remainder taps that are summed one by one.
template <int kChannels, class Dot, bool kBank, int kGroups, bool kScalarRem>
JOV_KERNEL_TARGET int32_t frameLoop(rate_convert_state* st, const CoeffBank* bank,
                                    int32_t vecGroups, int32_t scalarRem) {
    const int16_t* const table = st->coeffs;
    const int32_t centreCoeff = table[0];
    const int32_t s = st->filter_step;
    const int32_t groups = st->tap_groups;
    const int32_t taps = kGroupTaps * groups + st->tap_rem;
    const int32_t width = widthForTaps(taps);
    const int32_t gain = st->out_gain;
    const int16_t* const rows = kBank ? bank->rows : nullptr;

    alignas(32) int16_t gatheredB[kBank ? 1 : kMaxTapWidth];
    alignas(32) int16_t gatheredF[kBank ? 1 : kMaxTapWidth];

    int16_t* const dstL = st->dst_left;
    int16_t* const dstR = kChannels == 2 ? st->dst_right : nullptr;

    FrameWalk<kChannels> walk(st);
    int32_t n = 0;
    do {
        const int32_t phase = walk.phase;
        const int16_t* const curL = walk.curL;
        const int16_t* const curR = walk.curR;
        const TapRows tapRows = tapRowsAt(s, phase);
        const int32_t rowB = tapRows.rowB;
        const int32_t rowF = tapRows.rowF;
        const int32_t backAt = tapRows.backAt;
        const int16_t* cb;
        const int16_t* cf;
        if (kBank) {
            cb = rows + rowB * width;
            cf = rows + rowF * width;
        } else {
            gatherCoeffRow(table, s, taps, width, rowB, gatheredB);
            cb = gatheredB;
            if (rowF == rowB) {
                cf = gatheredB;
            } else {
                gatherCoeffRow(table, s, taps, width, rowF, gatheredF);
                cf = gatheredF;
            }
        }

        if (kChannels == 2) {
            int32_t accL;
            int32_t accR;
            groupSumsStereo<Dot, kGroups>(curL + backAt, curL + 1, curR + backAt, curR + 1, cb, cf,
                                          vecGroups, &accL, &accR);
            if (kScalarRem) {
                accL +=
                    remainderSum(curL + backAt, curL + 1, cb, cf, kGroupTaps * groups, scalarRem) >>
                    kPartialShift;
                accR +=
                    remainderSum(curR + backAt, curR + 1, cb, cf, kGroupTaps * groups, scalarRem) >>
                    kPartialShift;
            }
            if (phase == 0) {
                accL += (curL[0] * centreCoeff) >> kPartialShift;
                accR += (curR[0] * centreCoeff) >> kPartialShift;
            }
            dstL[n] = scaleAndSaturate(accL, gain);
            dstR[n] = scaleAndSaturate(accR, gain);
        } else {
            int32_t acc = groupSumsMono<Dot, kGroups>(curL + backAt, curL + 1, cb, cf, vecGroups);
            if (kScalarRem) {
                acc +=
                    remainderSum(curL + backAt, curL + 1, cb, cf, kGroupTaps * groups, scalarRem) >>
                    kPartialShift;
            }
            if (phase == 0) acc += (curL[0] * centreCoeff) >> kPartialShift;
            dstL[n] = scaleAndSaturate(acc, gain);
        }
        ++n;
        walk.advance();
    } while (walk.inFrame());
    return walk.finish(st, n);
}

// The frame loop of a state the vector path serves (vectorPathServes).
template <int kChannels, class Dot>
JOV_KERNEL_TARGET int32_t resampleFramePlanned(rate_convert_state* st, const CoeffBank* bank,
                                               const VectorPlan& plan) {
    const int32_t vecGroups = plan.vecGroups;
    const int32_t scalarRem = plan.scalarRem;
    if (!plan.useBank) {
        return scalarRem != 0
                   ? frameLoop<kChannels, Dot, false, 0, true>(st, bank, vecGroups, scalarRem)
                   : frameLoop<kChannels, Dot, false, 0, false>(st, bank, vecGroups, 0);
    }
    if (scalarRem != 0)
        return frameLoop<kChannels, Dot, true, 0, true>(st, bank, vecGroups, scalarRem);
    // Fixed group counts for the common steps: 461, 423 and 307 (2 groups
    // with the remainder), 230 (3), 154 (5), 77 (9).
    switch (vecGroups) {
        case 2:
            return frameLoop<kChannels, Dot, true, 2, false>(st, bank, vecGroups, 0);
        case 3:
            return frameLoop<kChannels, Dot, true, 3, false>(st, bank, vecGroups, 0);
        case 5:
            return frameLoop<kChannels, Dot, true, 5, false>(st, bank, vecGroups, 0);
        case 9:
            return frameLoop<kChannels, Dot, true, 9, false>(st, bank, vecGroups, 0);
        default:
            return frameLoop<kChannels, Dot, true, 0, false>(st, bank, vecGroups, 0);
    }
}

template <int kChannels, class Dot>
JOV_KERNEL_TARGET int32_t resampleFrameVector(rate_convert_state* st, const CoeffBank* bank) {
    if (!vectorPathServes(st)) {
        return kChannels == 2 ? resampleStereoPortable(st) : resampleMonoPortable(st);
    }
    return resampleFramePlanned<kChannels, Dot>(st, bank, vectorPlanFor(st, bank));
}

// The one driver of the kernels with all three paths: the frame on the path
// choosePath names. The ISA supplies, as static members of Paths:
//   using Dot = ...;                                  the frame loop's sums
//   template <int kChannels> static int32_t phaseClasses(st, const PhaseClassPlan&);
//       the planned frame, or -1 (nothing written) for a shape it lacks;
//   template <int kChannels> static int32_t windows(st, bank);
// A refused phase-class frame takes the frame loop, which serves every state.
template <int kChannels, class Paths>
JOV_KERNEL_TARGET int32_t resampleFrameOnPath(rate_convert_state* st, const CoeffBank* bank) {
    PhaseClassPlan classes;
    switch (choosePath(st, bank, &classes)) {
        case KernelPath::kPortable:
            return kChannels == 2 ? resampleStereoPortable(st) : resampleMonoPortable(st);
        case KernelPath::kPhaseClasses: {
            const int32_t outputs = Paths::template phaseClasses<kChannels>(st, classes);
            if (outputs >= 0) return outputs;
            break;
        }
        case KernelPath::kWindows:
            return Paths::template windows<kChannels>(st, bank);
        case KernelPath::kFrameLoop:
            break;
    }
    return resampleFramePlanned<kChannels, typename Paths::Dot>(st, bank, vectorPlanFor(st, bank));
}

}  // namespace
}  // namespace resampler
}  // namespace jov

#endif  // JOV_RESAMPLER_KERNELS_FRAME_LOOP_H
