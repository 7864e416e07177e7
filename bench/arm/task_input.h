// What every count of bench/arm converts: the six benchmark tasks, the input
// fed to them, and the counted region (100 blocks of 10 ms after 20 of
// warm-up), shared by arm_insn_bench and the kernels' instruction budget.
#ifndef JOV_BENCH_ARM_TASK_INPUT_H
#define JOV_BENCH_ARM_TASK_INPUT_H

#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

#include "peers/resampler.h"
#include "resampler/kernels/benchmark_tasks.h"

namespace jovarm {

using jovbench::Task;

const std::vector<Task> kTasks(std::begin(jov::resampler::kBenchmarkTasks),
                               std::end(jov::resampler::kBenchmarkTasks));

constexpr int kWarmupBlocks = 20;
constexpr int kCountedBlocks = 100;

// One second of input in 10 ms blocks, fed round and round: an exponential
// sweep from 20 Hz to 0.45 of the rate at half scale, plus uniform noise at
// about -24 dBFS; the right channel sweeps downwards.
class Input {
public:
    explicit Input(const Task& task)
        : frames_(task.inRate / 100),
          channels_(task.channels),
          samples_(static_cast<size_t>(task.inRate * task.channels)) {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> noise(-2048.0, 2048.0);
        const double f0 = 20.0;
        const double f1 = 0.45 * task.inRate;
        const double k = std::log(f1 / f0);  // sweep over one second
        for (int i = 0; i < task.inRate; ++i) {
            const double t = static_cast<double>(i) / task.inRate;
            const double up = 2 * M_PI * f0 / k * (std::exp(k * t) - 1);
            const double down = 2 * M_PI * f1 / -k * (std::exp(-k * t) - 1);
            for (int c = 0; c < channels_; ++c) {
                const double v = 16384.0 * std::sin(c == 0 ? up : down) + noise(rng);
                samples_[static_cast<size_t>(i * channels_ + c)] =
                    static_cast<int16_t>(std::lround(v));
            }
        }
    }
    int frames() const { return frames_; }
    const int16_t* block(int i) const {
        return samples_.data() + static_cast<size_t>((i % 100) * frames_ * channels_);
    }

private:
    int frames_;
    int channels_;
    std::vector<int16_t> samples_;
};

// Blocks first .. first + count - 1 of the input through r; the outputs per
// channel. Out of line, so that a counted region holds the same code for
// every row.
__attribute__((noinline)) inline int64_t convertBlocks(jovbench::Resampler& r, const Input& input,
                                                       int first, int count, int16_t* out,
                                                       int room) {
    int64_t outputs = 0;
    for (int i = first; i < first + count; ++i) {
        outputs += r.process(input.block(i), input.frames(), out, room);
    }
    return outputs;
}

}  // namespace jovarm

#endif  // JOV_BENCH_ARM_TASK_INPUT_H
