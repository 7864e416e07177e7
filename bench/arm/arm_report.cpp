/*
 * Turns the counted rows into Markdown tables on stdout and moves rows to and from a TSV file.
 * Rows sit in a map keyed by task and configuration, and the tables look cells up there through
 * findRow, which makes a missing measurement a null pointer that prints as "-". printTables first
 * narrows the configurations to those with rows, then prints counts, ratios and instruction shapes
 * from that one list. Rows read by loadRows carry a flag that puts "*" on their cells in the count
 * and shape tables; printBreakdown needs the per-function data that the TSV does not hold.
 */
#include "arm_report.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace jovarm {
namespace {

// The pointer leads into the map itself, so it stays good as long as that row is not erased; null
// means the pair was neither measured nor loaded.
const Row* findRow(const Rows& rows, const Task& task, const std::string& config) {
    const auto it = rows.find({task.name, config});
    return it == rows.end() ? nullptr : &it->second;
}

// Lets the tables drop a task entirely instead of printing a line of dashes, as happens to the
// unselected tasks of a --tasks run without a reference.
bool hasRows(const Rows& rows, const Task& task, const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return findRow(rows, task, n) != nullptr; });
}

// The configurations that have at least one row, in list order.
std::vector<std::string> columns(const Rows& rows, const std::vector<Task>& tasks,
                                 const std::vector<std::string>& configs) {
    std::vector<std::string> names;
    for (const std::string& c : configs) {
        // One row on any task is enough to keep the column; its other cells then show "-".
        if (std::any_of(tasks.begin(), tasks.end(),
                        [&](const Task& t) { return findRow(rows, t, c) != nullptr; })) {
            names.push_back(c);
        }
    }
    return names;
}

// The first column is left-aligned for names and the rest right-aligned for figures. Rows printed
// afterwards must have names.size() + 1 cells to fit.
void printHeader(const char* first, const std::vector<std::string>& names) {
    std::printf("| %s |", first);
    for (const std::string& n : names) std::printf(" %s |", n.c_str());
    std::printf("\n|---|");
    for (size_t i = 0; i < names.size(); ++i) std::printf("---:|");
    std::printf("\n");
}

// The attribute has the compiler check the arguments against the format string. Text beyond 63
// characters is cut off, which is ample for the few short figures of one cell.
__attribute__((format(printf, 1, 2))) std::string format(const char* fmt, ...) {
    char text[64];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

// One row per task that has rows, one cell per configuration: cell(row), or
// "-" where the configuration has no row.
template <typename Cell>
void printPerConfiguration(const Rows& rows, const std::vector<Task>& tasks,
                           const std::vector<std::string>& names, Cell cell) {
    printHeader("task", names);
    for (const Task& t : tasks) {
        if (!hasRows(rows, t, names)) continue;
        std::printf("| %s |", t.name);
        for (const std::string& n : names) {
            const Row* r = findRow(rows, t, n);
            // The string returned by cell lives until the end of this full expression, so its
            // c_str() is still valid while printf reads it.
            std::printf(" %s |", r == nullptr ? "-" : cell(*r).c_str());
        }
        std::printf("\n");
    }
}

// The project kernel with the fewest instructions per output on the task.
const Row* bestProject(const Rows& rows, const Task& task, const std::vector<std::string>& names,
                       std::string* which) {
    // Stays null when no project kernel has a row on the task, and *which is then left as the
    // caller set it.
    const Row* best = nullptr;
    for (const std::string& n : names) {
        const Row* r = findRow(rows, task, n);
        if (r == nullptr || !isProject(n)) continue;
        // Strictly less, so on a tie the kernel earlier in the list wins.
        if (best == nullptr || r->insnsPerOutput() < best->insnsPerOutput()) {
            best = r;
            *which = n.substr(std::strlen(kProjectPrefix));
        }
    }
    return best;
}

// The best kernel against the best of the peers a phone would otherwise use
// (built for NEON), and the portable kernel against speexdsp's float build.
void printStrongest(const Rows& rows, const std::vector<Task>& tasks,
                    const std::vector<std::string>& names) {
    // These must match the configuration names letter for letter; one without a row is passed
    // over. They are looked up in the rows directly, so a peer loaded from the reference counts
    // even if it is not a configuration of this run.
    const char* const strong[] = {"speexdsp-fixed-neon/q3", "soxr/mq-neon",
                                  "platform/int16-dyn-med"};
    std::printf("\nAgainst the strongest peers, in instructions per output\n\n");
    printHeader("task", {"best kernel / best of speexdsp-fixed-neon/q3, soxr/mq-neon, "
                         "platform/int16-dyn-med",
                         "portable / speexdsp/q3"});
    for (const Task& t : tasks) {
        if (!hasRows(rows, t, names)) continue;
        std::string which;
        const Row* best = bestProject(rows, t, names, &which);
        const Row* peer = nullptr;
        std::string peerName;
        for (const char* name : strong) {
            const Row* r = findRow(rows, t, name);
            // The strongest peer is chosen anew for each task, hence its name is printed in the
            // cell beside the ratio.
            if (r != nullptr && (peer == nullptr || r->insnsPerOutput() < peer->insnsPerOutput())) {
                peer = r;
                peerName = name;
            }
        }
        std::printf("| %s |", t.name);
        if (best != nullptr && peer != nullptr) {
            // With 60 instructions per output for the kernel and 80 for the peer this prints 0.75:
            // the kernel executes a quarter fewer.
            std::printf(" %.2f (%s against %s) |", best->insnsPerOutput() / peer->insnsPerOutput(),
                        which.c_str(), peerName.c_str());
        } else {
            std::printf(" - |");
        }
        const Row* portable = findRow(rows, t, std::string(kProjectPrefix) + "portable");
        const Row* speex = findRow(rows, t, "speexdsp/q3");
        if (portable != nullptr && speex != nullptr) {
            std::printf(" %.2f |\n", portable->insnsPerOutput() / speex->insnsPerOutput());
        } else {
            std::printf(" - |\n");
        }
    }
}

// A demangled function name without its parameters.
std::string shortName(const std::string& symbol) {
    int status = 0;
    char* d = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
    // Names that are not mangled C++, such as C functions or "(other)", fail to demangle and are
    // kept as they are.
    std::string name = status == 0 && d != nullptr ? d : symbol;
    // The demangler allocates its result with malloc, so it is released here once copied; free
    // accepts the null of a failed call.
    std::free(d);
    const std::string anon = "(anonymous namespace)::";
    // Must go before the search for the parameter list, since its own parenthesis would end the
    // name too early: "a::(anonymous namespace)::f(int)" becomes "a::f(int)" and then "a::f".
    for (size_t p; (p = name.find(anon)) != std::string::npos;) name.erase(p, anon.size());
    const size_t paren = name.find('(');
    // A parenthesis at position 0 belongs to a name like "(other)", which would otherwise be cut
    // to nothing.
    return paren == std::string::npos || paren == 0 ? name : name.substr(0, paren);
}

}  // namespace

// Searching backwards from position 0 can match only at the start, so this is a prefix test.
bool isProject(const std::string& name) { return name.rfind(kProjectPrefix, 0) == 0; }

void printTables(const Rows& rows, const std::vector<Task>& tasks,
                 const std::vector<std::string>& configs, int blocks, int warmupBlocks) {
    const std::vector<std::string> names = columns(rows, tasks, configs);
    bool anyReference = false;
    std::printf(
        "\nGuest instructions per output sample per channel, counted under qemu-arm "
        "(instructions, not cycles), %d blocks of 10 ms after %d of warm-up\n\n",
        blocks, warmupBlocks);
    printPerConfiguration(rows, tasks, names, [&](const Row& r) {
        // Set as a side effect while the cells are printed, so the footnote at the end appears
        // only if some cell got a "*".
        anyReference = anyReference || r.fromReference;
        return format("%.1f%s", r.insnsPerOutput(), r.fromReference ? "*" : "");
    });

    std::vector<std::string> peers;
    for (const std::string& n : names) {
        if (!isProject(n)) peers.push_back(n);
    }
    std::printf(
        "\nBest project kernel / peer, in instructions per output (below 1: the project "
        "executes fewer)\n\n");
    std::vector<std::string> ratioColumns{"best kernel"};
    ratioColumns.insert(ratioColumns.end(), peers.begin(), peers.end());
    printHeader("task", ratioColumns);
    for (const Task& t : tasks) {
        if (!hasRows(rows, t, names)) continue;
        // Shown when the task has peer rows but no project kernel.
        std::string which = "-";
        const Row* best = bestProject(rows, t, names, &which);
        std::printf("| %s | %s |", t.name, which.c_str());
        for (const std::string& p : peers) {
            const Row* r = findRow(rows, t, p);
            if (best == nullptr || r == nullptr) {
                std::printf(" - |");
            } else {
                std::printf(" %.2f |", best->insnsPerOutput() / r->insnsPerOutput());
            }
        }
        std::printf("\n");
    }

    printStrongest(rows, tasks, names);

    std::printf(
        "\nShape per output sample per channel: NEON / VFP / core instructions (VFP: "
        "on s registers or doubles, and FP status moves)\n\n");
    printPerConfiguration(rows, tasks, names, [](const Row& r) {
        return format("%.1f / %.1f / %.1f%s", r.perOutput(r.counts.neon), r.perOutput(r.counts.vfp),
                      r.perOutput(r.counts.core()), r.fromReference ? "*" : "");
    });
    if (anyReference) std::printf("\n* from the reference file, not run now\n");
}

void loadRows(const std::string& path, Rows& rows) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string task, config;
        Row row;
        // A line counts only if all seven fields parse; others are skipped. Fields split at
        // whitespace, so names must not contain any. A file that cannot be opened yields no lines
        // and leaves the rows unchanged.
        if (f >> task >> config >> row.counts.insns >> row.counts.neon >> row.counts.vfp >>
            row.outputs >> row.channels) {
            row.fromReference = true;
            // Replaces a row already under this key, so loading has to come before measuring for
            // fresh counts to win.
            rows[{task, config}] = row;
        }
    }
}

void saveRows(const std::string& path, const Rows& rows) {
    std::ofstream out(path);
    // Lines come out in the map's order, by task name and then configuration. The reference flag
    // is not written, so loaded and measured rows look alike in the file.
    for (const auto& [key, row] : rows) {
        out << key.first << '\t' << key.second << '\t' << row.counts.insns << '\t'
            << row.counts.neon << '\t' << row.counts.vfp << '\t' << row.outputs << '\t'
            << row.channels << '\n';
    }
    if (!out) std::fprintf(stderr, "could not write %s\n", path.c_str());
}

void printBreakdown(const Task& task, const std::string& config, const Row& row, int top) {
    std::printf("\n#### %s, %s: %.1f instructions per output\n\n", config.c_str(), task.name,
                row.insnsPerOutput());
    // Also the case for rows from a reference file, which stores totals without functions or
    // mnemonics.
    if (row.functions.empty() && row.mnemonics.empty()) {
        std::printf("(no breakdown: run the plugin with symbols=on,mnemonics=on)\n");
        return;
    }
    // Sorted in a copy because the caller's row is const.
    std::vector<NamedCount> functions = row.functions;
    std::sort(functions.begin(), functions.end(), [](const NamedCount& a, const NamedCount& b) {
        return a.counts.insns > b.counts.insns;
    });
    std::printf(
        "| function | per output | NEON | VFP | core | share |\n|---|---:|---:|---:|---:|---:|\n");
    // `top` must not be negative: the cast would turn it into a huge limit.
    for (size_t i = 0; i < functions.size() && i < static_cast<size_t>(top); ++i) {
        const InsnCounts& c = functions[i].counts;
        // The share is of the whole row, not of the functions listed, so a table cut at `top` can
        // add up to less than 100%. A function with 160000 of 640000 instructions shows 25.0%.
        std::printf("| %s | %.1f | %.1f | %.1f | %.1f | %.1f%% |\n",
                    shortName(functions[i].name).c_str(), row.perOutput(c.insns),
                    row.perOutput(c.neon), row.perOutput(c.vfp), row.perOutput(c.core()),
                    100.0 * static_cast<double>(c.insns) / static_cast<double>(row.counts.insns));
    }
    std::vector<NamedCount> mnemonics = row.mnemonics;
    std::sort(mnemonics.begin(), mnemonics.end(), [](const NamedCount& a, const NamedCount& b) {
        return a.counts.insns > b.counts.insns;
    });
    std::printf("\n| mnemonic | per output | share |\n|---|---:|---:|\n");
    for (size_t i = 0; i < mnemonics.size() && i < static_cast<size_t>(top); ++i) {
        // The counter's reader fills in just the instruction total for a mnemonic, so there is no
        // NEON or VFP split to print.
        const uint64_t n = mnemonics[i].counts.insns;
        std::printf("| %s | %.2f | %.1f%% |\n", mnemonics[i].name.c_str(), row.perOutput(n),
                    100.0 * static_cast<double>(n) / static_cast<double>(row.counts.insns));
    }
    std::printf("\n(functions of the program itself; the shared libraries' code is \"(other)\")\n");
}

}  // namespace jovarm
