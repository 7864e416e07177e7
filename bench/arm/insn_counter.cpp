#include "insn_counter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

// The plugin recognises the marker by its symbol and runs before its first
// instruction, which it leaves uncounted; the asm keeps the call from being
// folded away.
extern "C" __attribute__((noinline, used)) void jov_insn_mark(void) { __asm__ volatile(""); }

namespace jovarm {

InsnCounts operator-(const InsnCounts& a, const InsnCounts& b) {
    InsnCounts d;
    d.insns = a.insns - b.insns;
    d.neon = a.neon - b.neon;
    d.vfp = a.vfp - b.vfp;
    return d;
}

void counterFailure(const char* what) {
    std::fprintf(stderr,
                 "instruction counter: %s (run under qemu-arm -plugin "
                 "libjov_insn_count.so,out=FILE with --counts=FILE)\n",
                 what);
    std::exit(2);
}

bool InsnCounter::open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd_ >= 0;
}

InsnCounter::~InsnCounter() {
    if (fd_ >= 0) ::close(fd_);
}

std::vector<MarkRecord> InsnCounter::read() {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        pending_.append(buf, static_cast<size_t>(n));
    }
    // The plugin writes and flushes a whole record before the marker call
    // returns, so every record is complete here.
    std::vector<MarkRecord> marks;
    MarkRecord current;
    size_t consumed = 0;  // end of the last record
    size_t start = 0;
    for (size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
        std::istringstream line(pending_.substr(start, end - start));
        std::string tag;
        line >> tag;
        if (tag == "mark") {
            line >> current.seq >> current.total.insns >> current.total.neon >> current.total.vfp;
            marks.push_back(std::move(current));
            current = MarkRecord{};
            consumed = end + 1;
        } else if (tag == "sym") {
            NamedCount c;
            line >> c.name >> c.counts.insns >> c.counts.neon >> c.counts.vfp;
            current.functions.push_back(std::move(c));
        } else if (tag == "mn") {
            NamedCount c;
            line >> c.name >> c.counts.insns;
            current.mnemonics.push_back(std::move(c));
        }
        if (!line) counterFailure("unreadable plugin record");
    }
    pending_.erase(0, consumed);
    return marks;
}

}  // namespace jovarm
