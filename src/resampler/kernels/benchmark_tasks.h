// The conversions the engine's figures are measured on, in one table: the
// ARM instruction counts and the kernels' instruction budget (bench/arm), the
// bring-up check's timings (tools/check) and the x86 benchmarks (bench/).
// Data only; the library itself uses none of it.
#ifndef JOV_RESAMPLER_KERNELS_BENCHMARK_TASKS_H
#define JOV_RESAMPLER_KERNELS_BENCHMARK_TASKS_H

#include <stdint.h>

namespace jov {
namespace resampler {

// A conversion, named "<in>to<out>_<mono|stereo>".
struct BenchmarkTask {
    const char* name;
    int32_t inRate;
    int32_t outRate;
    int32_t channels;
};

// The six tasks of the README's tables: the FIFO's usual pairs, mono, and
// 44100 <-> 48000 in stereo.
constexpr BenchmarkTask kBenchmarkTasks[] = {
    {"8000to16000_mono", 8000, 16000, 1},     {"16000to8000_mono", 16000, 8000, 1},
    {"48000to16000_mono", 48000, 16000, 1},   {"16000to48000_mono", 16000, 48000, 1},
    {"44100to48000_stereo", 44100, 48000, 2}, {"48000to44100_stereo", 48000, 44100, 2},
};

// The x86 benchmarks' ten: the six and the four mono pairs in stereo.
constexpr BenchmarkTask kHostBenchmarkTasks[] = {
    {"8000to16000_mono", 8000, 16000, 1},     {"16000to8000_mono", 16000, 8000, 1},
    {"48000to16000_mono", 48000, 16000, 1},   {"16000to48000_mono", 16000, 48000, 1},
    {"8000to16000_stereo", 8000, 16000, 2},   {"16000to8000_stereo", 16000, 8000, 2},
    {"48000to16000_stereo", 48000, 16000, 2}, {"16000to48000_stereo", 16000, 48000, 2},
    {"44100to48000_stereo", 44100, 48000, 2}, {"48000to44100_stereo", 48000, 44100, 2},
};

}  // namespace resampler
}  // namespace jov

#endif  // JOV_RESAMPLER_KERNELS_BENCHMARK_TASKS_H
