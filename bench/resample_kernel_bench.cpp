// The resampling kernels, one frame of 128 input samples per iteration, for
// each variant the machine runs (and a plain loop form of the same steps as
// the baseline), on the engine's common rate pairs. Figure: time per output
// sample per channel (counter "per_out"). rate_conv/* adds the frame step
// (history shift, per-frame set-up) around the preferred kernel, and
// rate_convert/* the streaming layer on top, in 10 ms blocks of interleaved
// samples: the three side by side split what the engine costs around its
// kernels.
//
// Instructions per output, which stay put on a noisy machine: with
// JOV_BENCH_ITERATIONS=N every benchmark runs exactly N iterations, so that
//   valgrind --tool=callgrind --collect-atstart=no
//     --toggle-collect='jov::resampler::resampleMonoAvx2*'
//     resample_kernel_bench --benchmark_filter=kernel/avx2/8000to16000_mono
// (one command) counts N frames, plus one of the warm-up run, of that kernel.
// With --benchmark_repetitions=N each benchmark also reports the least of its
// N figures (*_min).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../tests/resampler/reference_model.h"
#include "jov_rate_convert.h"
#include "resampler/kernels/benchmark_tasks.h"
#include "resampler/kernels/coeff_bank.h"
#include "resampler/kernels/kernel_frame.h"
#include "resampler/kernels/resample_kernels.h"

namespace {

using jov::resampler::ResampleKernel;

constexpr int kL = 128;

using Task = jov::resampler::BenchmarkTask;
using jov::resampler::kHostBenchmarkTasks;

// A frame ready for a kernel at the start of a stream, over random histories.
jov::resampler::KernelFrame kernelFrame(const Task& task) {
    jov::resampler::KernelFrame k =
        jov::resampler::KernelFrame::forPair(task.inRate, task.outRate, kL);
    std::mt19937 rng(1);
    for (auto& v : k.histL) v = static_cast<int16_t>(rng() % 20000 - 10000);
    for (auto& v : k.histR) v = static_cast<int16_t>(rng() % 20000 - 10000);
    return k;
}

// The same steps written as plain loops over explicit table indices (kept out
// of line, so that callgrind can count it on its own).
__attribute__((noinline)) int32_t plainLoopMono(rate_convert_state* st) {
    int32_t n = 0;
    do {
        st->dst_left[n++] = jovtest::referenceOutput(st->cur_left, st->phase, st->filter_step,
                                                     st->tap_groups, st->tap_rem, st->out_gain);
        st->phase += st->phase_inc_frac;
        st->in_pos = static_cast<int16_t>(st->in_pos + st->phase_inc_int);
        st->cur_left += st->phase_inc_int;
        if (st->phase >= (1 << 25)) {
            st->phase -= 1 << 25;
            ++st->in_pos;
            ++st->cur_left;
        }
    } while (st->in_pos < st->frame_len);
    st->in_pos = static_cast<int16_t>(st->in_pos - st->frame_len);
    st->cur_left -= st->frame_len;
    return n;
}

void runKernel(benchmark::State& bs, const Task& task, const ResampleKernel* kernel) {
    jov::resampler::KernelFrame k = kernelFrame(task);
    const jov::resampler::CoeffBank* bank = kernel != nullptr && kernel->usesBank
                                                ? jov::resampler::coeffBankFor(k.state.filter_step)
                                                : nullptr;
    int64_t outputs = 0;
    for (auto _ : bs) {
        int32_t n;
        if (kernel == nullptr) {
            n = plainLoopMono(&k.state);
        } else {
            n = task.channels == 2 ? kernel->stereo(&k.state, bank) : kernel->mono(&k.state, bank);
        }
        benchmark::DoNotOptimize(k.outL.data());
        benchmark::ClobberMemory();
        outputs += n * task.channels;
    }
    bs.counters["per_out"] = benchmark::Counter(
        static_cast<double>(outputs), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The frame converter alone, frame after frame in the streaming layer's own
// buffers: the history step and the preferred kernel, without the copies
// between the caller's blocks and the frame buffers.
void runFrameConverter(benchmark::State& bs, const Task& task) {
    const int16_t stereo = task.channels == 2 ? 1 : 0;
    std::vector<int16_t> buffer(static_cast<size_t>(28 * kL));
    rate_convert_state state{};
    rate_convert_config config{buffer.data(), task.inRate, task.outRate, kL,
                               stereo,        stereo,      stereo};
    rate_convert_init(&config, &state);
    std::mt19937 rng(2);
    for (int i = 0; i < kL; ++i) {
        state.frame_in_left[i] = static_cast<int16_t>(rng() % 20000 - 10000);
        if (task.channels == 2)
            state.frame_in_right[i] = static_cast<int16_t>(rng() % 20000 - 10000);
    }
    rate_conv_params params{state.frame_in_left,
                            state.frame_out_left,
                            state.hist_left,
                            state.frame_in_right,
                            state.frame_out_right,
                            state.hist_right,
                            task.inRate,
                            task.outRate,
                            kL,
                            1,
                            stereo};
    rate_conv(&params, &state, 2048);  // primes the history
    params.first = 0;
    int64_t outputs = 0;
    for (auto _ : bs) {
        outputs += rate_conv(&params, &state, 2048) * task.channels;
        benchmark::DoNotOptimize(state.frame_out_left);
        benchmark::ClobberMemory();
    }
    bs.counters["per_out"] = benchmark::Counter(
        static_cast<double>(outputs), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The streaming call in 10 ms blocks of interleaved input, preferred kernel.
void runStreaming(benchmark::State& bs, const Task& task) {
    const int channels = task.channels;
    std::vector<int16_t> buffer(static_cast<size_t>(28 * kL));
    rate_convert_state state{};
    rate_convert_config config{buffer.data(),
                               task.inRate,
                               task.outRate,
                               kL,
                               static_cast<int16_t>(task.channels == 2 ? 1 : 0),
                               static_cast<int16_t>(task.channels == 2 ? 1 : 0),
                               static_cast<int16_t>(task.channels == 2 ? 1 : 0)};
    rate_convert_init(&config, &state);
    const int inBlock = task.inRate / 100;
    const int outRoom = task.outRate / 100 + kL * 10;
    std::vector<int16_t> in(static_cast<size_t>(inBlock * channels));
    std::vector<int16_t> out(static_cast<size_t>(outRoom * channels));
    std::mt19937 rng(2);
    for (auto& v : in) v = static_cast<int16_t>(rng() % 20000 - 10000);
    int64_t outputs = 0;
    for (auto _ : bs) {
        rate_convert_io io{in.data(), out.data(), in.data() + 1, out.data() + 1, inBlock, outRoom};
        outputs += rate_convert(&io, &state, 2048) * channels;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    bs.counters["per_out"] = benchmark::Counter(
        static_cast<double>(outputs), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void registerAll() {
    const char* fixed = std::getenv("JOV_BENCH_ITERATIONS");
    const benchmark::IterationCount iterations = fixed != nullptr ? std::atoll(fixed) : 0;
    auto add = [iterations](benchmark::internal::Benchmark* b) {
        if (iterations > 0) b->Iterations(iterations);
        // On a shared machine the least of several repetitions is the figure
        // that other load disturbs least.
        b->ComputeStatistics("min", [](const std::vector<double>& v) {
            return *std::min_element(v.begin(), v.end());
        });
    };
    const jov::resampler::KernelList list = jov::resampler::availableKernels();
    for (const Task& task : kHostBenchmarkTasks) {
        if (task.channels == 1) {
            add(benchmark::RegisterBenchmark(
                (std::string("kernel/plain_loop/") + task.name).c_str(), runKernel, task, nullptr));
        }
        for (int i = 0; i < list.count; ++i) {
            const ResampleKernel* kernel = list.items[i];
            add(benchmark::RegisterBenchmark(
                (std::string("kernel/") + kernel->name + "/" + task.name).c_str(), runKernel, task,
                kernel));
        }
        add(benchmark::RegisterBenchmark((std::string("rate_conv/") + task.name).c_str(),
                                         runFrameConverter, task));
        add(benchmark::RegisterBenchmark((std::string("rate_convert/") + task.name).c_str(),
                                         runStreaming, task));
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
