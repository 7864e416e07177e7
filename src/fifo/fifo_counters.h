// Counters of each live FIFO, kept beside the objects (AudioFifo's fields
// are its exported layout). Each count is a relaxed atomic addition found
// without a lock or an allocation (common/instance_table.h). Internal.
#ifndef JOV_FIFO_FIFO_COUNTERS_H
#define JOV_FIFO_FIFO_COUNTERS_H

#include <stdint.h>

#include "common/instance_table.h"

namespace jov {
namespace fifo {

enum class FifoCount {
    kPushes,
    kReads,
    kSamplesIn,   // input-format samples pushed
    kSamplesOut,  // output-format samples read
    kBlockingPushTimeouts,
    kBlockingReadTimeouts,
    kWaitTimeouts,   // waitForSamples
    kRefusedPushes,  // dropped: the converter can't take the rate pair
    kCount
};

// Names in the dump, in FifoCount order.
extern const char* const kFifoCountNames[];

// More FIFOs than a HAL keeps go uncounted rather than cost a larger probe.
constexpr size_t kCountedFifos = 64;
using FifoTable = InstanceTable<FifoCount, kCountedFifos>;
FifoTable& fifoTable();

inline void countFifo(const void* fifo, FifoCount which) { fifoTable().count(fifo, which); }

// A call and the samples it carried, with one look-up.
inline void countPassage(const void* fifo, FifoCount calls, FifoCount samples, unsigned int count) {
    FifoTable::Counters* counters = fifoTable().find(fifo);
    if (counters == nullptr) return;
    counters->add(calls);
    counters->add(samples, count);
}
// A push of `count` samples; a read that returned `count` samples.
inline void countPush(const void* fifo, unsigned int count) {
    countPassage(fifo, FifoCount::kPushes, FifoCount::kSamplesIn, count);
}
inline void countRead(const void* fifo, unsigned int count) {
    countPassage(fifo, FifoCount::kReads, FifoCount::kSamplesOut, count);
}

}  // namespace fifo
}  // namespace jov

#endif  // JOV_FIFO_FIFO_COUNTERS_H
