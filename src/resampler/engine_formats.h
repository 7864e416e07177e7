// The engine's fixed-point formats, the shifts between them, its buffer
// layout and its limits, each written once; and the one answer to "can the
// engine convert this rate pair?" that the library's callers of the engine ask.
// Internal: nothing here is exported. The limits as callers outside the
// library read them are stated in jov_rate_convert.h; conversionSupported
// decides them.
//
// Formats:
//   samples                               Q15 (int16, full scale 1.0)
//   coefficients, interp_filt             Q12 (4096 = 1.0)
//   sample x coefficient products         Q27
//   accumulator (partial sums >> 3)       Q24
//   phase, phase_inc_frac                 Q25 (2^25 = one input sample period)
//   base_gain, out_gain                   Q15 (32768 = 1.0)
//   gain argument of rate_convert         Q11 (2048 = 1.0)
#ifndef JOV_RESAMPLER_ENGINE_FORMATS_H
#define JOV_RESAMPLER_ENGINE_FORMATS_H

#include <stdint.h>

#include "jov_rate_convert.h"

namespace jov {
namespace resampler {

// --- Phase and the filter table's grid ---

// Bits of the Q25 phase below the input sample: phase >> kPhaseBits is the
// carry into the next input sample.
constexpr int kPhaseBits = 25;
constexpr int32_t kPhaseOne = int32_t{1} << kPhaseBits;

// The filter table: RATE_CONVERT_FILTER_LEN entries, 2^kGridBits of them per
// input sample spacing. Coefficients are chosen on that 512-point sub-sample
// grid: the top kGridBits bits of the phase (phase >> kPhaseToGridShift) name
// the grid point a, and (s * a) >> kGridBits is its table offset at filter
// step s, s entries being one input sample at the cut-off.
constexpr int32_t kFilterLen = RATE_CONVERT_FILTER_LEN;
constexpr int kGridBits = 9;
constexpr int32_t kGridPoints = int32_t{1} << kGridBits;
constexpr int kPhaseToGridShift = kPhaseBits - kGridBits;
static_assert(kFilterLen == 10 * kGridPoints + 1, "ten zero crossings and the centre tap");

// --- Accumulation and scaling ---

// Taps per side summed into one partial sum (16 products).
constexpr int kGroupTaps = 8;
// Each partial sum (Q27) is shifted right by this before it joins the Q24
// accumulator; within the limits no partial sum leaves 32 bits.
constexpr int kPartialShift = 3;
// (accumulator * out_gain) >> kOutputShift: Q24 times Q15 back to Q15.
constexpr int kOutputShift = 24;
// out_gain = (base_gain * gain) >> kStreamGainShift: Q15 times Q11 to Q15.
constexpr int kStreamGainShift = 11;

// --- Cut-off ---

// The cut-off sits at 0.9 of the lower Nyquist frequency. Up-sampling (and
// equal rates) read the table at 0.9 * 512 and compensate with 0.9 in Q15.
constexpr float kCutoff = 0.9f;
constexpr int32_t kUpFilterStep = 461;
constexpr int16_t kUpBaseGain = 29491;

// Taps on each side of an output at filter step s.
constexpr int32_t tapsForStep(int32_t step) { return kFilterLen / step; }

// taps == tapsForStep(step) for a positive step, without a division (the
// kernels check it on every frame and divide nothing).
constexpr bool tapsMatchStep(int32_t taps, int32_t step) {
    return taps >= 0 && taps * step <= kFilterLen && kFilterLen < (taps + 1) * step;
}

// --- Frames and the work buffer ---

// Frame length L: at least 16 (history shifts copy 16 samples at a time) and
// 3L within a signed 16-bit count.
constexpr int32_t kMinFrameLen = 16;
constexpr int32_t kMaxFrameLen = 32767 / 3;

// A history window holds three frames (previous, current, newest); the output
// of one frame goes to a buffer of ten.
constexpr int32_t kHistoryFrames = 3;
constexpr int32_t kFrameOutFrames = 10;

// The work buffer, in frames of L samples from its start: channel 0's
// history, input frame and output, then the same for channel 1.
constexpr int32_t kHistLeftAt = 0;
constexpr int32_t kFrameInLeftAt = kHistLeftAt + kHistoryFrames;
constexpr int32_t kFrameOutLeftAt = kFrameInLeftAt + 1;
constexpr int32_t kHistRightAt = kFrameOutLeftAt + kFrameOutFrames;
constexpr int32_t kFrameInRightAt = kHistRightAt + kHistoryFrames;
constexpr int32_t kFrameOutRightAt = kFrameInRightAt + 1;
constexpr int32_t kWorkBufferFramesMono = kHistRightAt;
constexpr int32_t kWorkBufferFramesStereo = kFrameOutRightAt + kFrameOutFrames;
static_assert(kWorkBufferFramesMono == 14 && kWorkBufferFramesStereo == 28, "14L and 28L");

// --- Ratio-dependent parameters and the limits ---

// What rate_conv_init derives from a rate pair: the quantised input advance
// per output, the cut-off's table stride and gain, and the taps per side.
struct ConversionParams {
    int16_t phaseIncInt;
    int32_t phaseIncFrac;  // Q25
    int32_t filterStep;
    int16_t baseGain;  // Q15
    int16_t tapGroups;
    int16_t tapRem;
};

// The parameters of a pair conversionSupported accepts (for any frame length).
ConversionParams conversionParamsFor(int32_t inRate, int32_t outRate);

// The least filter step whose taps per side fit a frame of frameLen: the
// outer thirds of the history window then hold every output's support. For
// L = 128 it is 40, a down-sampling by at most about 11.66 : 1.
constexpr int32_t minFilterStep(int32_t frameLen) { return kFilterLen / (frameLen + 1) + 1; }

// True when the engine converts inRate to outRate with frames of frameLen:
// frameLen within [kMinFrameLen, kMaxFrameLen]; both rates positive and
// within 32 bits signed; a filter step from the set-up of at least
// minFilterStep(frameLen) that does not divide the table length (at those
// divisors the kernels would read one entry beyond the table); and a
// quantised advance with which one frame yields at most kFrameOutFrames *
// frameLen outputs (an up-sampling by a little less than 10). Never blocks,
// allocates nothing.
bool conversionSupported(int64_t inRate, int64_t outRate, int32_t frameLen);

}  // namespace resampler
}  // namespace jov

#endif  // JOV_RESAMPLER_ENGINE_FORMATS_H
