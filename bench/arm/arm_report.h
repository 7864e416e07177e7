// The tables of the ARM benchmark: what each configuration executed on each
// task, per output sample per channel, side by side and as ratios, with the
// shape of the instructions (NEON, VFP, core) and, on request, where they go.
#ifndef JOV_BENCH_ARM_ARM_REPORT_H
#define JOV_BENCH_ARM_ARM_REPORT_H

#include <stdint.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "insn_counter.h"
#include "peers/resampler.h"

namespace jovarm {

using jovbench::Task;

// Configurations of the project itself are named "project/<kernel>".
constexpr const char* kProjectPrefix = "project/";
bool isProject(const std::string& name);

// What one configuration executed on one task.
struct Row {
    InsnCounts counts;
    int64_t outputs = 0;  // per channel
    int channels = 1;
    bool fromReference = false;
    std::vector<NamedCount> functions;
    std::vector<NamedCount> mnemonics;

    // n per output sample per channel.
    double perOutput(uint64_t n) const {
        return static_cast<double>(n) / static_cast<double>(outputs * channels);
    }
    double insnsPerOutput() const { return perOutput(counts.insns); }
};

using RowKey = std::pair<std::string, std::string>;  // task, configuration
using Rows = std::map<RowKey, Row>;

// TSV lines: task, configuration, instructions, NEON, VFP, outputs per
// channel, channels. Loaded rows are marked as from the reference.
void loadRows(const std::string& path, Rows& rows);
void saveRows(const std::string& path, const Rows& rows);

// The tables for `tasks` (rows without any configuration left out) and the
// configurations in `configs` order that have rows.
void printTables(const Rows& rows, const std::vector<Task>& tasks,
                 const std::vector<std::string>& configs, int blocks, int warmupBlocks);

// The `top` heaviest functions and mnemonics of one row.
void printBreakdown(const Task& task, const std::string& config, const Row& row, int top);

}  // namespace jovarm

#endif  // JOV_BENCH_ARM_ARM_REPORT_H
