// A pipe filter over the conversion engine: reads raw signed 16-bit
// little-endian PCM on standard input, writes it converted on standard output.
//
// usage: jovaudio-raw-convert IN_RATE OUT_RATE [CHANNELS] [GAIN_Q11]
// CHANNELS is 1 or 2 (interleaved); GAIN_Q11 defaults to 2048 (unity).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "jov_rate_convert.h"
#include "standard_streams.h"
#include "tool_main.h"

namespace {

constexpr int kFrameLen = 128;
constexpr int kBlockFrames = 4096;

bool withinLimits(int inRate, int outRate) {
    // One frame's output fits its buffer and the taps per side fit a frame.
    return inRate > 0 && outRate > 0 && outRate < 10 * inRate &&
           0.9 * 512.0 * outRate / inRate >= 40.0;
}

// The tool itself; main() runs it.
int run(int argc, char** argv) {
    jovtools::holdClosedStandardStreams();
    if (argc < 3 || argc > 5) {
        fprintf(stderr, "usage: %s IN_RATE OUT_RATE [CHANNELS] [GAIN_Q11]\n", argv[0]);
        return 2;
    }
    const int inRate = atoi(argv[1]);
    const int outRate = atoi(argv[2]);
    const int channels = argc > 3 ? atoi(argv[3]) : 1;
    const int gain = argc > 4 ? atoi(argv[4]) : 2048;
    if (!withinLimits(inRate, outRate) || (channels != 1 && channels != 2)) {
        fprintf(stderr, "unsupported conversion: %d Hz -> %d Hz, %d channels\n", inRate, outRate,
                channels);
        return 1;
    }

    std::vector<int16_t> work(28 * kFrameLen);
    rate_convert_state state;
    memset(&state, 0, sizeof(state));
    rate_convert_config config = {
        work.data(), inRate, outRate, kFrameLen, static_cast<int16_t>(channels == 2), 1, 1};
    rate_convert_init(&config, &state);

    std::vector<int16_t> in(static_cast<size_t>(kBlockFrames * channels));
    const int room = kBlockFrames * 10 + 10 * kFrameLen;
    std::vector<int16_t> out(static_cast<size_t>(room * channels));
    size_t frames;
    while ((frames = fread(in.data(), sizeof(int16_t) * channels, kBlockFrames, stdin)) > 0) {
        int offset = 0;
        while (offset < static_cast<int>(frames)) {
            rate_convert_io io = {in.data() + offset * channels,
                                  out.data(),
                                  channels == 2 ? in.data() + offset * 2 + 1 : nullptr,
                                  channels == 2 ? out.data() + 1 : nullptr,
                                  static_cast<int>(frames) - offset,
                                  room};
            const int n = rate_convert(&io, &state, gain);
            if (fwrite(out.data(), sizeof(int16_t) * channels, static_cast<size_t>(n), stdout) !=
                static_cast<size_t>(n)) {
                perror("write");
                return 1;
            }
            offset += io.in_count;
        }
    }
    if (ferror(stdin)) {
        perror("read");
        return 1;
    }
    // The last block may still be in the stream's buffer.
    return jovtools::closeStandardOutput("jovaudio-raw-convert", "the converted samples") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return jovtools::runToolMain("jovaudio-raw-convert", 1, [&] { return run(argc, argv); });
}
