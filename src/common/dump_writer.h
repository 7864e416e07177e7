// The text of a dump, in the form the platform's audio dumps use: a heading
// per block, then indented "name: value" lines. The text is composed in
// memory, after the state it shows was copied and every lock let go, and then
// written to the descriptor in one go: a slow reader of the descriptor holds
// up the dumping thread only. Internal.
#ifndef JOV_COMMON_DUMP_WRITER_H
#define JOV_COMMON_DUMP_WRITER_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "common/counter_set.h"

namespace jov {

class DumpWriter {
public:
    // A block's heading, at the left margin.
    void heading(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // "  name: value" under the current heading.
    void field(const char* name, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void field(const char* name, uint64_t value);
    void flag(const char* name, bool value) { field(name, "%s", value ? "yes" : "no"); }
    // The line a block shows when its lock was held and its state not read.
    void busy(const char* what);

    // One field per counter, named by `names` (kSize entries).
    template <typename Index>
    void counters(const CounterSet<Index>& set, const char* const* names) {
        for (size_t i = 0; i < CounterSet<Index>::kSize; ++i) field(names[i], set.at(i));
    }

    const std::string& text() const { return mText; }

    // Writes the text to `fd` with write(2), continuing after short writes and
    // interruptions, and empties it. 0, or the negated errno of the write that
    // failed (-EIO for a write that wrote nothing).
    int flushTo(int fd);

private:
    std::string mText;
};

}  // namespace jov

#endif  // JOV_COMMON_DUMP_WRITER_H
