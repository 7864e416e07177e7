// Converts a generated tone between two rates with the conversion engine and
// prints what it did: the converter's parameters, samples in and out, the
// output level and its error against the ideal tone at the output rate.
//
// usage: jovaudio-tone-demo [IN_RATE OUT_RATE [TONE_HZ]]
// Without arguments it runs a few typical rate pairs with a 1 kHz tone.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "jov_rate_convert.h"
#include "standard_streams.h"
#include "tool_main.h"

namespace {

constexpr int kFrameLen = 128;
constexpr int kUnityGain = 2048;        // Q11
constexpr double kAmplitude = 16384.0;  // -6 dBFS
constexpr double kSeconds = 1.0;

double dbfs(double rms) { return 20.0 * log10(rms / 32768.0); }

int demo(int inRate, int outRate, double toneHz) {
    // The converter's limits: one frame's output within its 10-frame buffer,
    // and a filter step of at least 40 (0.9 * 512 * out/in) so that the taps
    // per side fit one frame. The tone must lie in the passband.
    if (inRate <= 0 || outRate <= 0 || outRate >= 10 * inRate ||
        0.9 * 512.0 * outRate / inRate < 40.0 || toneHz <= 0 ||
        toneHz >= 0.45 * (inRate < outRate ? inRate : outRate)) {
        fprintf(stderr, "unsupported: %d Hz -> %d Hz with a %.0f Hz tone\n", inRate, outRate,
                toneHz);
        return 1;
    }
    const int inCount = static_cast<int>(inRate * kSeconds);
    std::vector<int16_t> in(static_cast<size_t>(inCount));
    for (int i = 0; i < inCount; ++i) {
        in[i] = static_cast<int16_t>(lround(kAmplitude * sin(2.0 * M_PI * toneHz * i / inRate)));
    }

    std::vector<int16_t> work(14 * kFrameLen);
    rate_convert_state state;
    memset(&state, 0, sizeof(state));
    rate_convert_config config = {work.data(), inRate, outRate, kFrameLen, 0, 0, 0};
    rate_convert_init(&config, &state);

    const int room =
        static_cast<int>(static_cast<long long>(inCount) * outRate / inRate) + 10 * kFrameLen;
    std::vector<int16_t> out(static_cast<size_t>(room));
    rate_convert_io io = {in.data(), out.data(), nullptr, nullptr, inCount, room};
    const int outCount = rate_convert(&io, &state, kUnityGain);

    // Output j lies j * step input samples after the first input sample.
    const double step = state.phase_inc_int + state.phase_inc_frac / 33554432.0;
    const int taps = 5121 / state.filter_step;
    const int skip = static_cast<int>((taps + 2) / step) + 1;  // past the start-up transient
    double signal = 0.0, error = 0.0;
    for (int j = skip; j < outCount; ++j) {
        const double ideal = kAmplitude * sin(2.0 * M_PI * toneHz * j * step / inRate);
        signal += static_cast<double>(out[j]) * out[j];
        error += (out[j] - ideal) * (out[j] - ideal);
    }
    const int measured = outCount - skip;
    const double rms = sqrt(signal / measured);
    const double errRms = sqrt(error / measured);

    printf("%6d Hz -> %6d Hz, %.0f Hz tone at %.1f dBFS\n", inRate, outRate, toneHz,
           dbfs(kAmplitude / sqrt(2.0)));
    printf(
        "  converter: step %d + %d/2^25 input samples per output, filter step %d, "
        "%d taps per side, base gain %d (Q15)\n",
        state.phase_inc_int, state.phase_inc_frac, state.filter_step, taps, state.base_gain);
    printf("  samples: %d in, %d consumed, %d out (%d held in the partial frame)\n", inCount,
           io.in_count, outCount, state.frame_fill);
    printf("  output level %.2f dBFS (ideal %.2f), error %.1f dB below the signal\n", dbfs(rms),
           dbfs(kAmplitude / sqrt(2.0)), 20.0 * log10(rms / errRms));
    return 0;
}

// The tool itself; main() runs it.
int run(int argc, char** argv) {
    jovtools::holdClosedStandardStreams();
    if (argc == 3 || argc == 4) {
        const int status = demo(atoi(argv[1]), atoi(argv[2]), argc == 4 ? atof(argv[3]) : 1000.0);
        return jovtools::closeStandardOutput("jovaudio-tone-demo", "the report") ? status : 1;
    }
    if (argc != 1) {
        fprintf(stderr, "usage: %s [IN_RATE OUT_RATE [TONE_HZ]]\n", argv[0]);
        return 2;
    }
    const int pairs[][2] = {{8000, 16000}, {48000, 16000}, {44100, 48000}, {16000, 48000}};
    int status = 0;
    for (const auto& p : pairs) status |= demo(p[0], p[1], 1000.0);
    return jovtools::closeStandardOutput("jovaudio-tone-demo", "the report") ? status : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return jovtools::runToolMain("jovaudio-tone-demo", 1, [&] { return run(argc, argv); });
}
