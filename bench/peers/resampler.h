// One interface over the engine and the peer libraries, so that the timing
// and the quality measurements drive every configuration the same way: 16-bit
// interleaved blocks in, everything converted so far out.
#ifndef JOV_BENCH_PEERS_RESAMPLER_H
#define JOV_BENCH_PEERS_RESAMPLER_H

#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "resampler/kernels/benchmark_tasks.h"

namespace jov {
namespace resampler {
struct ResampleKernel;
}
}  // namespace jov

namespace jovbench {

class Resampler {
public:
    virtual ~Resampler() = default;
    // Takes all inFrames frames of `in` (channels interleaved) and writes the
    // frames that became ready, at most outRoom, to `out`; returns their count.
    // outRoom must cover what one block can produce (outputRoomFor).
    virtual int process(const int16_t* in, int inFrames, int16_t* out, int outRoom) = 0;
};

// A conversion the benchmarks time or count (resampler/kernels/benchmark_tasks.h).
using Task = jov::resampler::BenchmarkTask;

// A peer library refused or stalled: the measurement is meaningless.
[[noreturn]] inline void failPeer(const char* library, const char* what) {
    std::fprintf(stderr, "%s: %s\n", library, what);
    std::abort();
}

// Frames of output room that suffice for one block of inFrames frames: the
// block's share, plus a whole engine frame, plus peers' internal buffering.
inline int outputRoomFor(int inFrames, int inRate, int outRate) {
    return static_cast<int>(static_cast<int64_t>(inFrames) * outRate / inRate) * 2 + 2048;
}

using MakeResampler = std::unique_ptr<Resampler> (*)(int inRate, int outRate, int channels,
                                                     int variant);

// A configuration: a library with one of its settings.
struct Config {
    std::string name;  // "<library>/<setting>"
    MakeResampler make;
    int variant;  // setting handed to make (a quality, a kernel index)
    std::unique_ptr<Resampler> create(int inRate, int outRate, int channels) const {
        return make(inRate, outRate, channels, variant);
    }
};

// The engine through rate_convert, which runs the preferred kernel.
std::unique_ptr<Resampler> makeEngine(int inRate, int outRate, int channels, int unused);

// The engine's streaming steps with kernel variant number `kernel` of
// availableKernels() in place of the preferred one. Bit-exact with makeEngine
// when the kernels are (checked by the benchmark program at start).
std::unique_ptr<Resampler> makeEngineWithKernel(int inRate, int outRate, int channels, int kernel);

// The peers: speexdsp at quality 0 and 3, soxr's quick and low recipes,
// libsamplerate's SRC_SINC_FASTEST and SRC_LINEAR.
std::vector<Config> peerConfigs();

}  // namespace jovbench

#endif  // JOV_BENCH_PEERS_RESAMPLER_H
