#include "test_signal.h"

#include <math.h>

namespace jovconvert {
namespace {

constexpr double kAmplitude = 16384.0;  // -6 dBFS
constexpr double kFadeSeconds = 0.005;

// Raised-cosine fade in over the first and out over the last kFadeSeconds, so
// that the signal starts and ends without a click.
double fade(unsigned int frame) {
    const double fadeFrames = kFadeSeconds * TestSignal::kRate;
    const double fromEdge =
        frame < TestSignal::kFrames / 2 ? frame : TestSignal::kFrames - 1 - frame;
    if (fromEdge >= fadeFrames) return 1.0;
    return 0.5 - 0.5 * cos(M_PI * fromEdge / fadeFrames);
}

short toSample(double value) { return static_cast<short>(lround(value)); }

}  // namespace

const char* testSignalDescription() {
    return "built-in test signal (left: sweep 20 Hz to 20 kHz, right: 1 kHz tone, -6 dBFS)";
}

std::vector<short> makeTestSignal() {
    const double rate = TestSignal::kRate;
    const double seconds = TestSignal::kFrames / rate;
    // Exponential sweep: instantaneous frequency f0 * k^(t / T), k = f1 / f0;
    // its phase is the integral 2 pi f0 T (k^(t/T) - 1) / ln k.
    const double growth = log(TestSignal::kSweepEndHz / TestSignal::kSweepStartHz);
    std::vector<short> samples(static_cast<size_t>(TestSignal::kFrames) * TestSignal::kChannels);
    for (unsigned int i = 0; i < TestSignal::kFrames; ++i) {
        const double t = i / rate;
        const double sweepPhase = 2.0 * M_PI * TestSignal::kSweepStartHz * seconds *
                                  (exp(growth * t / seconds) - 1.0) / growth;
        const double tonePhase = 2.0 * M_PI * TestSignal::kToneHz * t;
        const double gain = kAmplitude * fade(i);
        samples[2 * i] = toSample(gain * sin(sweepPhase));
        samples[2 * i + 1] = toSample(gain * sin(tonePhase));
    }
    return samples;
}

}  // namespace jovconvert
