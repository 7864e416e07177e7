// The kernels' instruction budget: counts the project's kernels (portable and
// NEON) on the six benchmark tasks under qemu-arm with the counting plugin,
// as arm_insn_bench counts them, and fails when one executes more guest
// instructions per output sample per channel than kernel_budgets.tsv allows
// for the compiler it was built with. A compiler workaround that stops
// working (keepInRegisters, the gcc scheduling pragma) or a path that stops
// serving a task shows up here as a failure.
//
//   qemu-arm -plugin libjov_insn_count.so,out=FILE kernel_budget --counts=FILE
//       --budgets=kernel_budgets.tsv [--breakdown]
//
// --breakdown (with the plugin's symbols=on) adds each row's heaviest
// functions.
//
// The armhf and clang-armhf test suites run it (kernel_instruction_budget).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "counter_check.h"
#include "insn_counter.h"
#include "peers/resampler.h"
#include "resampler/kernels/resample_kernels.h"
#include "task_input.h"

namespace jovarm {
namespace {

#if defined(__clang__)
constexpr const char* kCompiler = "clang";
#else
constexpr const char* kCompiler = "gcc";
#endif

// (kernel, task) -> instructions per output sample per channel.
using Budgets = std::map<std::pair<std::string, std::string>, double>;

// Lines "compiler kernel task budget", # comments; only this compiler's.
bool loadBudgets(const std::string& path, Budgets& budgets) {
    std::ifstream in(path);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string compiler;
        std::string kernel;
        std::string task;
        double budget = 0;
        if (!(fields >> compiler >> kernel >> task >> budget)) {
            std::fprintf(stderr, "%s: cannot read the line \"%s\"\n", path.c_str(), line.c_str());
            return false;
        }
        if (compiler == kCompiler) budgets[{kernel, task}] = budget;
    }
    return true;
}

bool gBreakdown = false;

double countKernel(InsnCounter& counter, const Task& task, int kernel) {
    std::unique_ptr<jovbench::Resampler> r =
        jovbench::makeEngineWithKernel(task.inRate, task.outRate, task.channels, kernel);
    const Input input(task);
    const int room = jovbench::outputRoomFor(input.frames(), task.inRate, task.outRate);
    std::vector<int16_t> out(static_cast<size_t>(room * task.channels));
    convertBlocks(*r, input, 0, kWarmupBlocks, out.data(), room);
    int64_t outputs = 0;
    const MarkRecord region = countRegion(counter, [&] {
        outputs = convertBlocks(*r, input, kWarmupBlocks, kCountedBlocks, out.data(), room);
    });
    if (outputs <= 0) jovbench::failPeer("engine", "no output");
    if (gBreakdown) {
        std::vector<NamedCount> functions = region.functions;
        std::sort(functions.begin(), functions.end(), [](const NamedCount& a, const NamedCount& b) {
            return a.counts.insns > b.counts.insns;
        });
        for (size_t i = 0; i < functions.size() && i < 8; ++i) {
            std::printf("    %8.2f  %s\n",
                        static_cast<double>(functions[i].counts.insns) /
                            static_cast<double>(outputs * task.channels),
                        functions[i].name.c_str());
        }
    }
    return static_cast<double>(region.total.insns) / static_cast<double>(outputs * task.channels);
}

int run(const std::string& countsPath, const std::string& budgetsPath) {
    Budgets budgets;
    if (!loadBudgets(budgetsPath, budgets)) {
        std::fprintf(stderr, "cannot read the budgets %s\n", budgetsPath.c_str());
        return 1;
    }
    InsnCounter counter;
    if (countsPath.empty() || !counter.open(countsPath)) counterFailure("cannot open --counts");
    if (!checkCounter(counter, false)) return 1;

    const jov::resampler::KernelList kernels = jov::resampler::availableKernels();
    int over = 0;
    std::printf("%s build: guest instructions per output sample per channel\n", kCompiler);
    std::printf("%-22s %-10s %9s %9s\n", "task", "kernel", "counted", "budget");
    for (const Task& task : kTasks) {
        for (int k = 0; k < kernels.count; ++k) {
            const std::string kernel = kernels.items[k]->name;
            const double counted = countKernel(counter, task, k);
            const auto budget = budgets.find({kernel, task.name});
            if (budget == budgets.end()) {
                std::printf("%-22s %-10s %9.2f %9s  FAIL: no budget in %s\n", task.name,
                            kernel.c_str(), counted, "-", budgetsPath.c_str());
                ++over;
                continue;
            }
            const bool within = counted <= budget->second;
            std::printf("%-22s %-10s %9.2f %9.2f%s\n", task.name, kernel.c_str(), counted,
                        budget->second, within ? "" : "  FAIL: over budget");
            if (!within) ++over;
        }
    }
    if (over != 0) {
        std::printf("%d kernel counts over their budget (bench/arm/kernel_budgets.tsv)\n", over);
        return 1;
    }
    std::printf("every kernel within its budget\n");
    return 0;
}

}  // namespace
}  // namespace jovarm

int main(int argc, char** argv) {
    std::string counts;
    std::string budgets;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--counts=", 0) == 0) {
            counts = a.substr(9);
        } else if (a.rfind("--budgets=", 0) == 0) {
            budgets = a.substr(10);
        } else if (a == "--breakdown") {
            jovarm::gBreakdown = true;
        } else {
            std::fprintf(stderr,
                         "usage: kernel_budget --counts=FILE --budgets=FILE [--breakdown]\n");
            return 2;
        }
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return jovarm::run(counts, budgets);
}
