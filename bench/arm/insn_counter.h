// The guest's side of the instruction counter (bench/arm/plugin): a program
// run under qemu-arm with the plugin calls jov_insn_mark() around the code it
// measures, then reads the plugin's records of those calls back from the
// plugin's output file.
//
//   jov_insn_mark();  work();  jov_insn_mark();
//   std::vector<MarkRecord> marks = counter.read();   // the two records
//
// Reading happens only after the closing marker, so the region counts the
// work and the calls around it, never the reading.
#ifndef JOV_BENCH_ARM_INSN_COUNTER_H
#define JOV_BENCH_ARM_INSN_COUNTER_H

#include <stdint.h>

#include <string>
#include <vector>

// The marker the plugin watches for (its default `mark` symbol): empty, out
// of line, unmangled.
extern "C" void jov_insn_mark(void);

namespace jovarm {

// Guest instructions executed, by shape (see the plugin): NEON covers the
// Advanced SIMD instructions, VFP the scalar float ones, the rest is core.
struct InsnCounts {
    uint64_t insns = 0;
    uint64_t neon = 0;
    uint64_t vfp = 0;
    uint64_t core() const { return insns - neon - vfp; }
};

InsnCounts operator-(const InsnCounts& a, const InsnCounts& b);

struct NamedCount {
    std::string name;
    InsnCounts counts;  // only insns for mnemonics
};

// One marker call: the running totals, and what changed since the previous
// marker by function and by mnemonic (empty unless the plugin was asked for
// symbols=on or mnemonics=on).
struct MarkRecord {
    uint64_t seq = 0;
    InsnCounts total;
    std::vector<NamedCount> functions;
    std::vector<NamedCount> mnemonics;
};

class InsnCounter {
public:
    // path: the plugin's out= file. False when it cannot be opened.
    bool open(const std::string& path);
    ~InsnCounter();

    // The records of the marker calls made since the previous read, oldest
    // first; empty when the plugin wrote none (not running under it).
    std::vector<MarkRecord> read();

private:
    int fd_ = -1;
    std::string pending_;  // text after the last complete record
};

// The counts of the region between two marker calls: `work` runs between
// them. Exits the program when the plugin does not answer both.
template <typename Work>
MarkRecord countRegion(InsnCounter& counter, Work&& work);

// Exits with a message: the counts cannot be trusted.
[[noreturn]] void counterFailure(const char* what);

template <typename Work>
MarkRecord countRegion(InsnCounter& counter, Work&& work) {
    jov_insn_mark();
    work();
    jov_insn_mark();
    std::vector<MarkRecord> marks = counter.read();
    if (marks.size() != 2) counterFailure("expected two marker records");
    MarkRecord region = marks[1];
    region.total = marks[1].total - marks[0].total;
    return region;
}

}  // namespace jovarm

#endif  // JOV_BENCH_ARM_INSN_COUNTER_H
