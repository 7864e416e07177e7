// A dump's text as a test reads it: the dump writes to a temporary file.
#ifndef JOV_TESTS_DUMP_DUMP_CAPTURE_H
#define JOV_TESTS_DUMP_DUMP_CAPTURE_H

#include <functional>
#include <map>
#include <string>

#include "common/counter_set.h"

namespace jovtest {

struct Captured {
    int result;
    std::string text;
};

// Runs `dump` on the descriptor of a temporary file and reads back what it wrote.
Captured captureDump(const std::function<int(int fd)>& dump);

// A counter set's values by the names the dump shows.
using CounterValues = std::map<std::string, uint64_t>;
template <typename Index>
CounterValues counterValues(const jov::CounterSet<Index>& set, const char* const* names) {
    CounterValues values;
    for (size_t i = 0; i < jov::CounterSet<Index>::kSize; ++i) values[names[i]] = set.at(i);
    return values;
}

// The dump's line for a field: "  name: value\n".
std::string fieldLine(const std::string& name, const std::string& value);

}  // namespace jovtest

#endif  // JOV_TESTS_DUMP_DUMP_CAPTURE_H
