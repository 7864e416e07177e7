// The ratio-dependent parameters of a converter and the limits they set: the
// arithmetic of the set-up (rate_conv_init), in one place for the set-up and
// for the question whether a pair can be converted at all.
#include <math.h>
#include <stdint.h>

#include "resampler/engine_formats.h"

namespace jov {
namespace resampler {
namespace {

// Single-precision quotient, as the set-up computes every ratio.
float quotient(int32_t num, int32_t den) {
    return static_cast<float>(num) / static_cast<float>(den);
}

// The cut-off as a fraction of the input's Nyquist frequency when
// down-sampling (and at equal rates): 0.9 of the output's.
float downCutoff(int32_t inRate, int32_t outRate) { return quotient(outRate, inRate) * kCutoff; }

// The table stride; depends on the rates only, so it can be checked before
// anything that would overflow at ratios outside the limits is computed.
int32_t filterStepFor(int32_t inRate, int32_t outRate) {
    if (inRate < outRate) return kUpFilterStep;
    const double c = static_cast<double>(downCutoff(inRate, outRate));
    return static_cast<int32_t>(floor(c * kGridPoints + 0.5));
}

}  // namespace

ConversionParams conversionParamsFor(int32_t inRate, int32_t outRate) {
    ConversionParams p{};
    // The input advance per output, in single precision: the quantised form of
    // in/out that every output position follows. Scaling by 2^25 is exact.
    const float ratio = quotient(inRate, outRate);
    p.phaseIncInt = static_cast<int16_t>(ratio);
    const float frac = ratio - static_cast<float>(p.phaseIncInt);
    p.phaseIncFrac = static_cast<int32_t>(frac * static_cast<float>(kPhaseOne));

    p.filterStep = filterStepFor(inRate, outRate);
    if (inRate < outRate) {
        p.baseGain = kUpBaseGain;
    } else {
        // Reading the table at stride c * 512 stretches the prototype by 1/c;
        // base_gain = c (Q15) cancels the DC gain of about 1/c.
        const double c = static_cast<double>(downCutoff(inRate, outRate));
        p.baseGain = static_cast<int16_t>(floor(c * 32768.0 + 0.5));
    }

    const int32_t taps = tapsForStep(p.filterStep);
    p.tapGroups = static_cast<int16_t>(taps / kGroupTaps);
    p.tapRem = static_cast<int16_t>(taps - kGroupTaps * p.tapGroups);
    return p;
}

bool conversionSupported(int64_t inRate, int64_t outRate, int32_t frameLen) {
    if (frameLen < kMinFrameLen || frameLen > kMaxFrameLen) return false;
    if (inRate <= 0 || outRate <= 0 || inRate > INT32_MAX || outRate > INT32_MAX) return false;
    const int32_t in = static_cast<int32_t>(inRate);
    const int32_t out = static_cast<int32_t>(outRate);

    // Taps per side within one frame, and never a step that divides the table.
    const int32_t step = filterStepFor(in, out);
    if (step < minFilterStep(frameLen) || kFilterLen % step == 0) return false;

    // Outputs fall every `advance` (Q25) input samples while their position
    // lies in the frame, from a start at or after its first sample: at most
    // ceil(L / advance) of them, reached from a start on that sample.
    const ConversionParams p = conversionParamsFor(in, out);
    const int64_t advance = (int64_t{p.phaseIncInt} << kPhaseBits) + p.phaseIncFrac;
    if (advance <= 0) return false;
    const int64_t span = int64_t{frameLen} << kPhaseBits;
    const int64_t mostOutputs = (span + advance - 1) / advance;
    return mostOutputs <= int64_t{kFrameOutFrames} * frameLen;
}

}  // namespace resampler
}  // namespace jov
