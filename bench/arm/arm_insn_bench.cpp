// The engine against the resamplers a 32-bit ARM phone has at hand, counted
// in guest instructions under qemu-arm with the counting plugin
// (bench/arm/plugin), per output sample per channel. Instruction counts are
// not cycles: a NEON multiply-accumulate of four or eight lanes counts as one, like a
// scalar add, and nothing here sees caches, pipelines or the core's width.
// Run it through scripts/bench-arm.sh, which builds everything and starts it:
//
//   qemu-arm -plugin libjov_insn_count.so,out=FILE arm_insn_bench --counts=FILE
//       [--only=NAME,...]     configurations: a full name (project/neon), a library
//                             (speexdsp-fixed-neon) or a setting (neon, q3)
//       [--tasks=NAME,...]    tasks by name (8000to16000_mono, ...)
//       [--blocks=N]          10 ms blocks counted per row (default 100), after 20
//                             blocks of warm-up
//       [--breakdown[=N]]     the N (default 12) heaviest functions and mnemonics of
//                             each row; needs the plugin's symbols=on,mnemonics=on
//       [--reference=FILE]    rows not run here are taken from FILE (marked *)
//       [--save=FILE]         the rows (measured, else the reference's) as TSV
//       [--list]              the configurations and tasks, then exit
//
// Every run first checks the counter against loops of known length and
// checks that every project kernel gives exactly rate_convert's output on
// every task; either failing ends the run.
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "arm_peers.h"
#include "arm_report.h"
#include "counter_check.h"
#include "insn_counter.h"
#include "peers/resampler.h"
#include "resampler/kernels/resample_kernels.h"
#include "task_input.h"

namespace jovarm {
namespace {

using jovbench::Config;

std::vector<Config> allConfigs() {
    std::vector<Config> configs;
    const jov::resampler::KernelList kernels = jov::resampler::availableKernels();
    // The preferred kernel (last) first: the project's headline column.
    for (int i = kernels.count - 1; i >= 0; --i) {
        configs.push_back({std::string(kProjectPrefix) + kernels.items[i]->name,
                           jovbench::makeEngineWithKernel, i});
    }
    configs.push_back({"speexdsp/q0", makeDebianSpeex, 0});
    configs.push_back({"speexdsp/q3", makeDebianSpeex, 3});
    // The peers built from their sources, where scripts/bench-arm.sh found them.
#if defined(JOV_ARM_PEER_FIXED_NEON_SPEEX)
    configs.push_back({"speexdsp-fixed-neon/q0", makeFixedNeonSpeex, 0});
    configs.push_back({"speexdsp-fixed-neon/q3", makeFixedNeonSpeex, 3});
#endif
    configs.push_back({"soxr/mq-neon", makeSoxrSimd, SOXR_MQ});
#if defined(JOV_ARM_PEER_PLATFORM)
    configs.push_back({"platform/int16-dyn-low", makePlatformResampler, kPlatformInt16DynLow});
    configs.push_back({"platform/int16-dyn-med", makePlatformResampler, kPlatformInt16DynMed});
    configs.push_back({"platform/float-dyn-low", makePlatformResampler, kPlatformFloatDynLow});
    configs.push_back({"platform/float-dyn-med", makePlatformResampler, kPlatformFloatDynMed});
#endif
    return configs;
}

std::vector<std::string> splitList(const std::string& list) {
    std::vector<std::string> items;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');) {
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

// "project/neon" is picked by "project/neon", "project" or "neon".
bool picked(const std::string& name, const std::vector<std::string>& only) {
    if (only.empty()) return true;
    const size_t slash = name.find('/');
    for (const std::string& o : only) {
        if (o == name || o == name.substr(0, slash) || o == name.substr(slash + 1)) return true;
    }
    return false;
}

struct Options {
    std::string counts;
    std::vector<std::string> only;
    std::vector<std::string> tasks;
    int blocks = 100;
    int breakdown = 0;
    std::string reference;
    std::string save;
    bool list = false;
};

Row countRow(InsnCounter& counter, const Task& task, const Config& config, int blocks) {
    std::unique_ptr<jovbench::Resampler> r =
        config.create(task.inRate, task.outRate, task.channels);
    const Input input(task);
    const int room = jovbench::outputRoomFor(input.frames(), task.inRate, task.outRate);
    std::vector<int16_t> out(static_cast<size_t>(room * task.channels));
    convertBlocks(*r, input, 0, kWarmupBlocks, out.data(), room);
    Row row;
    row.channels = task.channels;
    MarkRecord region = countRegion(counter, [&] {
        row.outputs = convertBlocks(*r, input, kWarmupBlocks, blocks, out.data(), room);
    });
    row.counts = region.total;
    row.functions = std::move(region.functions);
    row.mnemonics = std::move(region.mnemonics);
    if (row.outputs <= 0) jovbench::failPeer(config.name.c_str(), "no output");
    return row;
}

// Every project kernel through the streaming layer against rate_convert with
// the preferred kernel, 100 blocks of every task: the kernels' counts stand
// for the engine's only if their outputs are the engine's.
bool kernelsAgree(const std::vector<Config>& configs) {
    bool ok = true;
    for (const Task& task : kTasks) {
        const Input input(task);
        const int room = jovbench::outputRoomFor(input.frames(), task.inRate, task.outRate);
        auto convert = [&](const Config& config) {
            std::unique_ptr<jovbench::Resampler> r =
                config.create(task.inRate, task.outRate, task.channels);
            std::vector<int16_t> all;
            std::vector<int16_t> out(static_cast<size_t>(room * task.channels));
            for (int i = 0; i < 100; ++i) {
                const int n = r->process(input.block(i), input.frames(), out.data(), room);
                all.insert(all.end(), out.begin(), out.begin() + n * task.channels);
            }
            return all;
        };
        const std::vector<int16_t> want = convert({"rate_convert", jovbench::makeEngine, 0});
        for (const Config& c : configs) {
            if (!isProject(c.name)) continue;
            if (convert(c) != want) {
                std::fprintf(stderr, "%s differs from rate_convert on %s\n", c.name.c_str(),
                             task.name);
                ok = false;
            }
        }
    }
    if (ok) {
        std::printf(
            "kernels: every project kernel gives rate_convert's output (%s kernel) "
            "on every task\n",
            jov::resampler::preferredKernel().name);
    }
    return ok;
}

// "--key=value": true and the value when `arg` starts with `key`.
bool optionValue(const std::string& arg, const char* key, std::string* value) {
    const size_t n = std::strlen(key);
    if (arg.compare(0, n, key) != 0) return false;
    *value = arg.substr(n);
    return true;
}

bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string v;
        if (optionValue(a, "--counts=", &v)) {
            o.counts = v;
        } else if (optionValue(a, "--only=", &v)) {
            o.only = splitList(v);
        } else if (optionValue(a, "--tasks=", &v)) {
            o.tasks = splitList(v);
        } else if (optionValue(a, "--blocks=", &v)) {
            o.blocks = std::atoi(v.c_str());
        } else if (optionValue(a, "--breakdown=", &v)) {
            o.breakdown = std::atoi(v.c_str());
        } else if (a == "--breakdown") {
            o.breakdown = 12;
        } else if (optionValue(a, "--reference=", &v)) {
            o.reference = v;
        } else if (optionValue(a, "--save=", &v)) {
            o.save = v;
        } else if (a == "--list") {
            o.list = true;
        } else {
            std::fprintf(stderr, "unknown argument %s (see the comment atop arm_insn_bench.cpp)\n",
                         argv[i]);
            return false;
        }
    }
    if (o.blocks <= 0) {
        std::fprintf(stderr, "--blocks must be positive\n");
        return false;
    }
    return true;
}

int run(const Options& o) {
    const std::vector<Config> configs = allConfigs();
    if (o.list) {
        for (const Config& c : configs) std::printf("configuration %s\n", c.name.c_str());
        for (const Task& t : kTasks) std::printf("task %s\n", t.name);
        return 0;
    }
    for (const std::string& name : o.only) {
        bool known = false;
        for (const Config& c : configs) known = known || picked(c.name, {name});
        if (!known) {
            std::fprintf(stderr, "--only: no configuration %s (--list shows them)\n", name.c_str());
            return 2;
        }
    }
    for (const std::string& name : o.tasks) {
        if (std::none_of(kTasks.begin(), kTasks.end(),
                         [&](const Task& t) { return name == t.name; })) {
            std::fprintf(stderr, "--tasks: no task %s (--list shows them)\n", name.c_str());
            return 2;
        }
    }

    InsnCounter counter;
    if (o.counts.empty() || !counter.open(o.counts)) counterFailure("cannot open --counts");
    if (!checkCounter(counter, true)) return 1;
    if (!kernelsAgree(configs)) return 1;

    Rows rows;
    if (!o.reference.empty()) loadRows(o.reference, rows);
    std::vector<RowKey> measured;
    for (const Task& t : kTasks) {
        if (!o.tasks.empty() && std::find(o.tasks.begin(), o.tasks.end(), t.name) == o.tasks.end())
            continue;
        for (const Config& c : configs) {
            if (!picked(c.name, o.only)) continue;
            Row row = countRow(counter, t, c, o.blocks);
            std::fprintf(stderr, "%s %s: %.1f\n", t.name, c.name.c_str(), row.insnsPerOutput());
            rows[{t.name, c.name}] = std::move(row);
            measured.push_back({t.name, c.name});
        }
    }
    std::vector<std::string> names;
    for (const Config& c : configs) names.push_back(c.name);
    printTables(rows, kTasks, names, o.blocks, kWarmupBlocks);
    if (o.breakdown > 0) {
        std::printf("\nWhere the instructions go\n");
        for (const RowKey& key : measured) {
            const Task& task = *std::find_if(kTasks.begin(), kTasks.end(),
                                             [&](const Task& t) { return key.first == t.name; });
            printBreakdown(task, key.second, rows[key], o.breakdown);
        }
    }
    if (!o.save.empty()) saveRows(o.save, rows);
    return 0;
}

}  // namespace
}  // namespace jovarm

int main(int argc, char** argv) {
    // soxr takes its SIMD engine on 32-bit ARM only when told to.
    setenv("SOXR_USE_SIMD32", "1", 1);
    // Progress goes to stderr; keep the tables in order with it.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    jovarm::Options options;
    if (!jovarm::parseOptions(argc, argv, options)) return 2;
    return jovarm::run(options);
}
