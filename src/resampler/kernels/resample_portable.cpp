// Portable resampling kernels: the reference every vector kernel is checked
// against.
//
// For each output position (cur + phase / 2^25 input samples):
//   - phase 0: centre term (x[n] * h[0]) >> 3, backward taps x[n-1-k] with
//     h[(k+1)s], forward taps x[n+1+k] with h[(k+1)s];
//   - otherwise: a = phase >> 16, b = (2^25 - phase) >> 16 (9-bit grid
//     positions), i1 = (s a) >> 9, i2 = (s b) >> 9, backward taps x[n-k] with
//     h[i1 + k s], forward taps x[n+1+k] with h[i2 + k s];
//   for k = 0 .. T-1, T = 8G + R taps per side. Taps are summed in groups of 8
//   per side (16 products, Q27, exact in int32 within the engine's limits),
//   each group's sum shifted right by 3 before it joins the Q24 accumulator;
//   the R remaining taps per side form one more such partial sum. The output
//   is (acc * out_gain) >> 24 saturated to 16 bits. The grouping and the
//   per-group shifts are part of the result.
//
// The common filter steps have a frame loop each, compiled with the step and
// its tap counts as constants: table offsets then become immediate offsets
// and the remainder taps unroll. Every other state runs the general loop,
// which reads them from the state. Both are the same code, so they compute
// the same sums.
#include "resampler/kernels/resample_portable.h"

#include "resampler/engine_formats.h"
#include "resampler/kernels/frame_walk.h"

namespace jov {
namespace resampler {
namespace {

// Where one output's taps start: history pointers for the backward and forward
// halves (back walks down, fwd walks up), table pointers for each half (both
// advancing by s per tap), and the centre term.
struct TapStart {
    int backOffset;  // index of the first backward tap relative to cur
    const int16_t* hb;
    const int16_t* hf;
    bool centre;
};

inline TapStart tapStart(const int16_t* h, int32_t s, int32_t phase) {
    if (phase == 0) return {-1, h + s, h + s, true};
    const int32_t a = phase >> kPhaseToGridShift;
    const int32_t b = (kPhaseOne - phase) >> kPhaseToGridShift;
    return {0, h + ((s * a) >> kGridBits), h + ((s * b) >> kGridBits), false};
}

// Sum of the 2 * count products of taps [k0, k0 + count) on both sides.
inline int32_t partialSum(const int16_t* back, const int16_t* fwd, const int16_t* hb,
                          const int16_t* hf, int32_t s, int count) {
    int32_t sum = 0;
    for (int j = 0; j < count; ++j) {
        sum += back[-j] * hb[j * s] + fwd[j] * hf[j * s];
    }
    return sum;
}

// The same for a count fixed at compile time, unrolled (the compilers keep
// a loop of a few taps otherwise, at about twice the instructions per tap).
template <int kCount>
inline int32_t unrolledPartialSum(const int16_t* back, const int16_t* fwd, const int16_t* hb,
                                  const int16_t* hf, int32_t s) {
    int32_t sum = 0;
#pragma GCC unroll 8
    for (int j = 0; j < kCount; ++j) {
        sum += back[-j] * hb[j * s] + fwd[j] * hf[j * s];
    }
    return sum;
}

// One group of 8 taps per side, fully unrolled.
inline int32_t groupSum(const int16_t* back, const int16_t* fwd, const int16_t* hb,
                        const int16_t* hf, int32_t s) {
    return back[0] * hb[0] + fwd[0] * hf[0] + back[-1] * hb[s] + fwd[1] * hf[s] +
           back[-2] * hb[2 * s] + fwd[2] * hf[2 * s] + back[-3] * hb[3 * s] + fwd[3] * hf[3 * s] +
           back[-4] * hb[4 * s] + fwd[4] * hf[4 * s] + back[-5] * hb[5 * s] + fwd[5] * hf[5 * s] +
           back[-6] * hb[6 * s] + fwd[6] * hf[6 * s] + back[-7] * hb[7 * s] + fwd[7] * hf[7 * s];
}

// Accumulator (Q24) of the output whose position is cur + phase. kFixedRem:
// the remainder tap count where it is fixed at compile time (rem is then
// kFixedRem), else 0.
template <int kFixedRem>
inline int32_t accumulate(const int16_t* cur, const int16_t* h, const TapStart& start, int32_t s,
                          int groups, int rem) {
    int32_t acc = start.centre ? (cur[0] * h[0]) >> kPartialShift : 0;
    const int16_t* back = cur + start.backOffset;
    const int16_t* fwd = cur + 1;
    const int16_t* hb = start.hb;
    const int16_t* hf = start.hf;
    for (int g = 0; g < groups; ++g) {
        acc += groupSum(back, fwd, hb, hf, s) >> kPartialShift;
        back -= kGroupTaps;
        fwd += kGroupTaps;
        hb += kGroupTaps * s;
        hf += kGroupTaps * s;
    }
    if (rem != 0) {
        const int32_t sum = kFixedRem != 0 ? unrolledPartialSum<kFixedRem>(back, fwd, hb, hf, s)
                                           : partialSum(back, fwd, hb, hf, s, rem);
        acc += sum >> kPartialShift;
    }
    return acc;
}

// One frame. kStep: the filter step when fixed at compile time (the state's
// step and tap counts are then that step's), else 0.
template <int kChannels, int32_t kStep>
int32_t resampleFrame(rate_convert_state* state) {
    constexpr int kFixedTaps = kStep != 0 ? tapsForStep(kStep) : 0;
    constexpr int kFixedRem = kFixedTaps % kGroupTaps;
    const int16_t* const h = state->coeffs;
    const int32_t s = kStep != 0 ? kStep : state->filter_step;
    const int groups = kStep != 0 ? kFixedTaps / kGroupTaps : state->tap_groups;
    const int rem = kStep != 0 ? kFixedRem : state->tap_rem;
    const int32_t gain = state->out_gain;
    int16_t* dstL = state->dst_left;
    int16_t* dstR = kChannels == 2 ? state->dst_right : nullptr;

    FrameWalk<kChannels> walk(state);
    int32_t n = 0;
    do {
        const TapStart start = tapStart(h, s, walk.phase);
        dstL[n] =
            scaleAndSaturate(accumulate<kFixedRem>(walk.curL, h, start, s, groups, rem), gain);
        if (kChannels == 2) {
            dstR[n] =
                scaleAndSaturate(accumulate<kFixedRem>(walk.curR, h, start, s, groups, rem), gain);
        }
        ++n;
        walk.advance();
    } while (walk.inFrame());
    return walk.finish(state, n);
}

// The fixed step's frame loop where the state's tap counts are the step's
// own, else the general one.
template <int kChannels, int32_t kStep>
int32_t resampleFixedStep(rate_convert_state* state) {
    constexpr int kTaps = tapsForStep(kStep);
    if (state->tap_groups != kTaps / kGroupTaps || state->tap_rem != kTaps % kGroupTaps) {
        return resampleFrame<kChannels, 0>(state);
    }
    return resampleFrame<kChannels, kStep>(state);
}

// The steps with a frame loop of their own: every up-sampling
// (kUpFilterStep), 48000 -> 44100 (423), and down-sampling by 3:2 (307), 2:1
// (230), 3:1 (154) and 6:1 (77).
template <int kChannels>
int32_t resampleAnyStep(rate_convert_state* state) {
    switch (state->filter_step) {
        case kUpFilterStep:
            return resampleFixedStep<kChannels, kUpFilterStep>(state);
        case 423:
            return resampleFixedStep<kChannels, 423>(state);
        case 307:
            return resampleFixedStep<kChannels, 307>(state);
        case 230:
            return resampleFixedStep<kChannels, 230>(state);
        case 154:
            return resampleFixedStep<kChannels, 154>(state);
        case 77:
            return resampleFixedStep<kChannels, 77>(state);
        default:
            return resampleFrame<kChannels, 0>(state);
    }
}

}  // namespace

int32_t resampleMonoPortable(rate_convert_state* state) { return resampleAnyStep<1>(state); }

int32_t resampleStereoPortable(rate_convert_state* state) { return resampleAnyStep<2>(state); }

}  // namespace resampler
}  // namespace jov
