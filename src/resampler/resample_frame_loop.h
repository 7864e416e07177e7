// The frame loop the vector kernels share: output positions, phase advance,
// coefficient rows (from the step's bank, or gathered when it has none),
// scaling and saturation. The ISA-specific part is the group sums, supplied
// by a Dot class:
//
//   static int32_t mono(back, fwd, cb, cf, groups);
//   static void stereo(backL, fwdL, backR, fwdR, cb, cf, groups, &accL, &accR);
//
// return the sum over groups g < `groups` of (16-product partial sum) >> 3,
// group g taking the backward samples back[-8g-7 .. -8g] with cb[8g .. 8g+7]
// (back[-j] pairs with cb[j]) and the forward samples fwd[8g .. 8g+7] with
// cf[8g .. 8g+7].
//
// Include this file after the ISA's target pragma, in one file per ISA: all
// of it has internal linkage, so each ISA gets its own copy compiled for it.
#ifndef JOV_RESAMPLER_RESAMPLE_FRAME_LOOP_H
#define JOV_RESAMPLER_RESAMPLE_FRAME_LOOP_H

#include <stdint.h>

#include "jov_rate_convert.h"
#include "resampler/coeff_bank.h"
#include "resampler/resample_portable.h"

namespace jov {
namespace resampler {
namespace {

constexpr int32_t kLoopPhaseOne = 1 << 25;

inline int16_t scaleAndSaturate(int32_t acc, int32_t gain) {
    const int64_t y = (static_cast<int64_t>(acc) * gain) >> 24;
    if (y > 32767) return 32767;
    if (y < -32768) return -32768;
    return static_cast<int16_t>(y);
}

// States the vector path serves: a step with a bank layout, the tap counts of
// that step, and phases on the 2^25 grid. Anything else goes to the portable
// kernel, which then computes what it always would.
inline bool vectorPathServes(const rate_convert_state* st) {
    const int32_t s = st->filter_step;
    if (s < kMinBankStep || s > kMaxBankStep) return false;
    if (st->tap_groups < 0 || st->tap_rem < 0 || st->tap_rem > 7) return false;
    if (8 * st->tap_groups + st->tap_rem != tapsForStep(s)) return false;
    if (st->phase < 0 || st->phase >= kLoopPhaseOne) return false;
    if (st->phase_inc_frac < 0 || st->phase_inc_frac >= kLoopPhaseOne) return false;
    return st->phase_inc_int >= 0;
}

// The remainder taps of one side pair, summed one by one.
inline int32_t remainderSum(const int16_t* back, const int16_t* fwd, const int16_t* cb,
                            const int16_t* cf, int32_t first, int32_t count) {
    int32_t sum = 0;
    for (int32_t k = first; k < first + count; ++k) sum += back[-k] * cb[k] + fwd[k] * cf[k];
    return sum;
}

template <int kChannels, class Dot>
int32_t resampleFrameVector(rate_convert_state* st, const CoeffBank* bank) {
    if (!vectorPathServes(st)) {
        return kChannels == 2 ? resampleStereoPortable(st) : resampleMonoPortable(st);
    }
    const int16_t centreCoeff = st->coeffs[0];
    const int32_t s = st->filter_step;
    const int32_t groups = st->tap_groups;
    const int32_t rem = st->tap_rem;
    const int32_t taps = 8 * groups + rem;
    const int32_t width = widthForTaps(taps);
    const int32_t L = st->frame_len;
    const int32_t incFrac = st->phase_inc_frac;
    const int32_t incInt = st->phase_inc_int;
    const int32_t gain = st->out_gain;
    if (bank != nullptr && bank->step != s) bank = nullptr;
    // Banks are built from interp_filt; a state pointing elsewhere gathers.
    const bool ownTable = st->coeffs == interp_filt;
    if (!ownTable) bank = nullptr;

    // The remainder taps can be summed as one more group of 8 with zero
    // coefficients when the 8 samples on each side stay inside the 3L history
    // window: outputs lie in its middle third, so 8 (G + 1) <= L suffices.
    const bool padRem = rem != 0 && 8 * (groups + 1) <= L;
    const int32_t vecGroups = groups + (padRem ? 1 : 0);
    const int32_t scalarRem = padRem ? 0 : rem;

    alignas(32) int16_t gatheredB[kMaxTapWidth];
    alignas(32) int16_t gatheredF[kMaxTapWidth];

    int32_t phase = st->phase;
    int32_t inPos = st->in_pos;
    const int16_t* curL = st->cur_left;
    const int16_t* curR = kChannels == 2 ? st->cur_right : nullptr;
    int16_t* dstL = st->dst_left;
    int16_t* dstR = kChannels == 2 ? st->dst_right : nullptr;

    int32_t n = 0;
    do {
        // Table offsets of the backward and forward taps, and where the
        // backward taps start: at phase 0 the output falls on x[n] itself,
        // which is the centre term, and the backward taps begin at x[n-1].
        int32_t rowB = s;
        int32_t rowF = s;
        int32_t backAt = -1;
        if (phase != 0) {
            rowB = (s * (phase >> 16)) >> 9;
            rowF = (s * ((kLoopPhaseOne - phase) >> 16)) >> 9;
            backAt = 0;
        }
        const int16_t* cb;
        const int16_t* cf;
        if (bank != nullptr) {
            cb = bank->row(rowB);
            cf = bank->row(rowF);
        } else {
            gatherCoeffRow(st->coeffs, s, taps, width, rowB, gatheredB);
            cb = gatheredB;
            if (rowF == rowB) {
                cf = gatheredB;
            } else {
                gatherCoeffRow(st->coeffs, s, taps, width, rowF, gatheredF);
                cf = gatheredF;
            }
        }

        if (kChannels == 2) {
            int32_t accL;
            int32_t accR;
            Dot::stereo(curL + backAt, curL + 1, curR + backAt, curR + 1, cb, cf, vecGroups, &accL,
                        &accR);
            if (scalarRem != 0) {
                accL += remainderSum(curL + backAt, curL + 1, cb, cf, 8 * groups, scalarRem) >> 3;
                accR += remainderSum(curR + backAt, curR + 1, cb, cf, 8 * groups, scalarRem) >> 3;
            }
            if (phase == 0) {
                accL += (curL[0] * centreCoeff) >> 3;
                accR += (curR[0] * centreCoeff) >> 3;
            }
            dstL[n] = scaleAndSaturate(accL, gain);
            dstR[n] = scaleAndSaturate(accR, gain);
        } else {
            int32_t acc = Dot::mono(curL + backAt, curL + 1, cb, cf, vecGroups);
            if (scalarRem != 0) {
                acc += remainderSum(curL + backAt, curL + 1, cb, cf, 8 * groups, scalarRem) >> 3;
            }
            if (phase == 0) acc += (curL[0] * centreCoeff) >> 3;
            dstL[n] = scaleAndSaturate(acc, gain);
        }
        ++n;

        phase += incFrac;
        inPos += incInt;
        curL += incInt;
        if (kChannels == 2) curR += incInt;
        if (phase >= kLoopPhaseOne) {
            phase -= kLoopPhaseOne;
            ++inPos;
            ++curL;
            if (kChannels == 2) ++curR;
        }
    } while (inPos < L);

    // The history moves left by one frame before the next frame.
    st->phase = phase;
    st->in_pos = static_cast<int16_t>(inPos - L);
    st->cur_left = const_cast<int16_t*>(curL - L);
    if (kChannels == 2) st->cur_right = const_cast<int16_t*>(curR - L);
    return n;
}

}  // namespace
}  // namespace resampler
}  // namespace jov

#endif  // JOV_RESAMPLER_RESAMPLE_FRAME_LOOP_H
