// The engine against general-purpose resamplers, in one run: every kernel
// variant the machine runs (through the streaming steps), rate_convert itself
// (preferred kernel), speexdsp at quality 0 and 3, soxr's quick and low
// recipes, and libsamplerate's SRC_SINC_FASTEST and SRC_LINEAR, each fed 16-bit
// interleaved audio in 10 ms blocks. Figure: time per output sample per channel
// (counter "per_out"). After the benchmarks the program prints the medians
// side by side, the ratio of rate_convert's time to each peer's, and each
// configuration's quality (peers/quality.h says what is measured), so that the
// times read against what they buy.
//
//   resampler_peers_bench --benchmark_repetitions=3     everything (scripts/bench-peers.sh)
//   resampler_peers_bench --quality-only                the quality table alone
//   resampler_peers_bench --no-quality --benchmark_filter=...
//   resampler_peers_bench --count=CONFIG,TASK,BLOCKS   BLOCKS blocks inside
//       jov_peers_counted_blocks, for callgrind's --toggle-collect (instructions
//       per output: scripts/bench-peers.sh --callgrind)
//
// Without --benchmark_min_time each benchmark runs for 0.1 s, which keeps the
// whole program well within two minutes at three repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "peers/quality.h"
#include "peers/resampler.h"
#include "resampler/kernels/resample_kernels.h"

namespace jovbench {

// One second of loud noise in 10 ms blocks, fed round and round.
struct Blocks {
    Blocks(const Task& task, uint32_t seed)
        : frames(task.inRate / 100),
          samples(static_cast<size_t>(kCount * frames * task.channels)),
          channels(task.channels) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> dist(-12000, 12000);
        for (auto& v : samples) v = static_cast<int16_t>(dist(rng));
    }
    const int16_t* at(int i) const { return samples.data() + (i % kCount) * frames * channels; }

    static constexpr int kCount = 100;
    int frames;
    std::vector<int16_t> samples;
    int channels;
};

}  // namespace jovbench

namespace {

using jov::resampler::kHostBenchmarkTasks;
using jovbench::Blocks;
using jovbench::Config;
using jovbench::Resampler;
using jovbench::Task;

const char* const kEngineApi = "engine/rate_convert";

std::vector<Config> allConfigs() {
    std::vector<Config> configs;
    const jov::resampler::KernelList kernels = jov::resampler::availableKernels();
    for (int i = 0; i < kernels.count; ++i) {
        configs.push_back(
            {std::string("engine/") + kernels.items[i]->name, jovbench::makeEngineWithKernel, i});
    }
    configs.push_back({kEngineApi, jovbench::makeEngine, 0});
    for (Config& c : jovbench::peerConfigs()) configs.push_back(std::move(c));
    return configs;
}

}  // namespace

// Out of line and unmangled, so that callgrind can count exactly these blocks.
extern "C" __attribute__((noinline)) int64_t jov_peers_counted_blocks(Resampler* r,
                                                                      const Blocks* blocks,
                                                                      int16_t* out, int room,
                                                                      int count) {
    int64_t outputs = 0;
    for (int i = 0; i < count; ++i) outputs += r->process(blocks->at(i), blocks->frames, out, room);
    return outputs;
}

namespace {

constexpr int kWarmupBlocks = 20;

void runTimed(benchmark::State& bs, const Task& task, const Config& config) {
    std::unique_ptr<Resampler> r = config.create(task.inRate, task.outRate, task.channels);
    const Blocks blocks(task, 3);
    const int room = jovbench::outputRoomFor(blocks.frames, task.inRate, task.outRate);
    std::vector<int16_t> out(static_cast<size_t>(room * task.channels));
    for (int i = 0; i < kWarmupBlocks; ++i)
        r->process(blocks.at(i), blocks.frames, out.data(), room);
    int64_t outputs = 0;
    int i = 0;
    for (auto _ : bs) {
        outputs += r->process(blocks.at(i++), blocks.frames, out.data(), room);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    bs.counters["per_out"] =
        benchmark::Counter(static_cast<double>(outputs * task.channels),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::string benchName(const Task& task, const Config& config) {
    return std::string("peers/") + task.name + "/" + config.name;
}

// Every engine form against rate_convert on each task: the kernel forms must
// give rate_convert's output exactly, or their times would not be the
// engine's.
bool enginesAgree(const std::vector<Config>& configs) {
    bool ok = true;
    for (const Task& task : kHostBenchmarkTasks) {
        const Blocks blocks(task, 4);
        const int room = jovbench::outputRoomFor(blocks.frames, task.inRate, task.outRate);
        std::vector<int16_t> want;
        std::vector<int16_t> got;
        auto convert = [&](const Config& config, std::vector<int16_t>& all) {
            std::unique_ptr<Resampler> r = config.create(task.inRate, task.outRate, task.channels);
            std::vector<int16_t> out(static_cast<size_t>(room * task.channels));
            for (int i = 0; i < 50; ++i) {
                const int n = r->process(blocks.at(i), blocks.frames, out.data(), room);
                all.insert(all.end(), out.begin(), out.begin() + n * task.channels);
            }
        };
        for (const Config& c : configs) {
            if (c.name == kEngineApi) convert(c, want);
        }
        for (const Config& c : configs) {
            if (c.make != jovbench::makeEngineWithKernel) continue;
            got.clear();
            convert(c, got);
            if (got != want) {
                std::fprintf(stderr, "%s differs from %s on %s\n", c.name.c_str(), kEngineApi,
                             task.name);
                ok = false;
            }
        }
    }
    return ok;
}

// Console output as usual, and the per_out medians kept for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const auto it = run.counters.find("per_out");
            if (it == run.counters.end()) continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") medians_[name] = it->second.value * 1e9;
            } else {
                samples_[name].push_back(it->second.value * 1e9);
            }
        }
    }

    // ns per output sample per channel, or a negative value when not run.
    double nsPerOutput(const std::string& name) const {
        const auto m = medians_.find(name);
        if (m != medians_.end()) return m->second;
        const auto s = samples_.find(name);
        if (s == samples_.end() || s->second.empty()) return -1;
        std::vector<double> v = s->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

private:
    std::map<std::string, double> medians_;
    std::map<std::string, std::vector<double>> samples_;
};

// One table cell; negative values were not measured.
void printCell(double v) {
    if (v < 0) {
        std::printf(" | -");
    } else {
        std::printf(" | %.2f", v);
    }
}

void printTimes(const SummaryReporter& times, const std::vector<Config>& configs) {
    std::printf("\nns per output sample per channel (median), 10 ms blocks of 16-bit audio\n\n");
    std::printf("| task");
    for (const Config& c : configs) std::printf(" | %s", c.name.c_str());
    std::printf(" |\n|---");
    for (size_t i = 0; i < configs.size(); ++i) std::printf("|---:");
    std::printf("|\n");
    for (const Task& task : kHostBenchmarkTasks) {
        std::printf("| %s", task.name);
        for (const Config& c : configs) printCell(times.nsPerOutput(benchName(task, c)));
        std::printf(" |\n");
    }

    std::printf("\n%s (%s kernel) time / peer's time (below 1: the engine is faster)\n\n",
                kEngineApi, jov::resampler::preferredKernel().name);
    std::printf("| task");
    for (const Config& c : configs) {
        if (c.name.rfind("engine/", 0) != 0) std::printf(" | %s", c.name.c_str());
    }
    std::printf(" |\n|---");
    for (const Config& c : configs) {
        if (c.name.rfind("engine/", 0) != 0) std::printf("|---:");
    }
    std::printf("|\n");
    for (const Task& task : kHostBenchmarkTasks) {
        std::printf("| %s", task.name);
        const double engine =
            times.nsPerOutput(std::string("peers/") + task.name + "/" + kEngineApi);
        for (const Config& c : configs) {
            if (c.name.rfind("engine/", 0) == 0) continue;
            const double peer = times.nsPerOutput(benchName(task, c));
            printCell(engine > 0 && peer > 0 ? engine / peer : -1);
        }
        std::printf(" |\n");
    }
}

// Quality per rate pair, for the engine (any kernel: they are identical) and
// the peers; next to it the time of the first task of that pair.
void printQuality(const SummaryReporter* times, const std::vector<Config>& configs) {
    struct Row {
        const Task* task;
        const Config* config;
        jovbench::Quality quality;
    };
    std::vector<Row> rows;
    for (const Task& task : kHostBenchmarkTasks) {
        bool seen = false;
        for (const Row& r : rows)
            seen = seen || (r.task->inRate == task.inRate && r.task->outRate == task.outRate);
        if (seen) continue;
        for (const Config& c : configs) {
            if (c.name.rfind("engine/", 0) == 0 && c.name != kEngineApi) continue;
            rows.push_back({&task, &c, {}});
        }
    }
    // Independent measurements: a few threads, once the benchmarks are over.
    std::atomic<size_t> next{0};
    auto work = [&]() {
        for (size_t i = next++; i < rows.size(); i = next++) {
            rows[i].quality =
                jovbench::measureQuality(*rows[i].config, rows[i].task->inRate,
                                         rows[i].task->outRate, rows[i].task->channels);
        }
    };
    const unsigned threadCount = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < threadCount; ++t) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();

    std::printf(
        "\nQuality: ripple 50 Hz .. 0.8 x lower Nyquist (dB peak-to-peak); -3 dB edge (Hz);"
        " worst alias/image (dB re input tone); SNR of 997 Hz at -1 dBFS (dB)\n\n");
    std::printf(
        "| task | config | ns/out/ch | ripple dB | -3 dB edge Hz | alias/image dB | SNR dB |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|\n");
    for (const Row& r : rows) {
        std::printf("| %s | %s", r.task->name, r.config->name.c_str());
        printCell(times != nullptr ? times->nsPerOutput(benchName(*r.task, *r.config)) : -1);
        // A spur level just below 0 dB reads as 0.0, not -0.0.
        const double spur =
            r.quality.spurDb > -0.05 ? std::fabs(r.quality.spurDb) : r.quality.spurDb;
        std::printf(" | %.2f | %s%.0f | %.1f | %.1f |\n", r.quality.rippleDb,
                    r.quality.edgeBeyond ? ">" : "", r.quality.edgeHz, spur, r.quality.snrDb);
    }
}

// --count=CONFIG,TASK,BLOCKS: converts BLOCKS blocks inside
// jov_peers_counted_blocks, after a warm-up outside it.
int countInstructions(const std::vector<Config>& configs, const char* spec) {
    const std::string s(spec);
    const size_t a = s.find(',');
    const size_t b = s.find(',', a == std::string::npos ? a : a + 1);
    if (a == std::string::npos || b == std::string::npos) {
        std::fprintf(stderr, "--count=CONFIG,TASK,BLOCKS\n");
        return 2;
    }
    const std::string configName = s.substr(0, a);
    const std::string taskName = s.substr(a + 1, b - a - 1);
    const int count = std::atoi(s.c_str() + b + 1);
    const Config* config = nullptr;
    const Task* task = nullptr;
    for (const Config& c : configs) {
        if (c.name == configName) config = &c;
    }
    for (const Task& t : kHostBenchmarkTasks) {
        if (taskName == t.name) task = &t;
    }
    if (config == nullptr || task == nullptr || count <= 0) {
        std::fprintf(stderr, "unknown configuration or task, or no blocks: %s\n", spec);
        return 2;
    }
    std::unique_ptr<Resampler> r = config->create(task->inRate, task->outRate, task->channels);
    const Blocks blocks(*task, 3);
    const int room = jovbench::outputRoomFor(blocks.frames, task->inRate, task->outRate);
    std::vector<int16_t> out(static_cast<size_t>(room * task->channels));
    for (int i = 0; i < kWarmupBlocks; ++i)
        r->process(blocks.at(i), blocks.frames, out.data(), room);
    const int64_t outputs = jov_peers_counted_blocks(r.get(), &blocks, out.data(), room, count);
    std::printf(
        "config=%s task=%s preferred_kernel=%s blocks=%d outputs_per_channel=%lld channels=%d\n",
        config->name.c_str(), task->name, jov::resampler::preferredKernel().name, count,
        static_cast<long long>(outputs), task->channels);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool quality = true;
    bool timing = true;
    const char* count = nullptr;
    bool minTimeGiven = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-quality") == 0) {
            quality = false;
        } else if (std::strcmp(argv[i], "--quality-only") == 0) {
            timing = false;
        } else if (std::strncmp(argv[i], "--count=", 8) == 0) {
            count = argv[i] + 8;
        } else {
            minTimeGiven = minTimeGiven || std::strncmp(argv[i], "--benchmark_min_time", 20) == 0;
            args.push_back(argv[i]);
        }
    }
    static char defaultMinTime[] = "--benchmark_min_time=0.1";
    if (!minTimeGiven) args.push_back(defaultMinTime);

    const std::vector<Config> configs = allConfigs();
    if (count != nullptr) return countInstructions(configs, count);
    if (!enginesAgree(configs)) return 1;

    SummaryReporter reporter;
    if (timing) {
        for (const Task& task : kHostBenchmarkTasks) {
            for (const Config& c : configs) {
                benchmark::RegisterBenchmark(benchName(task, c).c_str(), runTimed, task, c);
            }
        }
        int n = static_cast<int>(args.size());
        benchmark::Initialize(&n, args.data());
        if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        printTimes(reporter, configs);
    }
    if (quality) printQuality(timing ? &reporter : nullptr, configs);
    return 0;
}
