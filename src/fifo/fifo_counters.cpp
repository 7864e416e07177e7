#include "fifo/fifo_counters.h"

namespace jov {
namespace fifo {
namespace {

// Constant-initialised: a FIFO made during static construction finds it.
FifoTable gFifos;

}  // namespace

const char* const kFifoCountNames[] = {
    "pushes",
    "reads",
    "samples in",
    "samples out",
    "blocking pushes timed out",
    "blocking reads timed out",
    "waits timed out",
    "pushes refused (rate pair)",
};
static_assert(sizeof(kFifoCountNames) / sizeof(kFifoCountNames[0]) ==
                  static_cast<size_t>(FifoCount::kCount),
              "one name per counter");

FifoTable& fifoTable() { return gFifos; }

}  // namespace fifo
}  // namespace jov
