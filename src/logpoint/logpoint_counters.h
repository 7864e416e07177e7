// Counters of each live logger, kept beside the objects (LogPoint's fields
// are its exported layout). Each count is a relaxed atomic addition found
// without a lock or an allocation (common/instance_table.h). Internal.
#ifndef JOV_LOGPOINT_LOGPOINT_COUNTERS_H
#define JOV_LOGPOINT_LOGPOINT_COUNTERS_H

#include <stddef.h>
#include <stdint.h>

#include "common/instance_table.h"
#include "logpoint/block_queue.h"

namespace jov {
namespace logpoint {

enum class LoggerCount {
    kBlocksQueued,
    kBytesQueued,
    kBlocksWritten,
    kBytesWritten,
    kDroppedAtBound,   // the queue held its byte bound
    kDroppedNoFile,    // writers held after a failed open
    kDroppedNoMemory,  // the queue couldn't grow
    kFailedOpens,
    kWriteErrors,  // passes over the queue that a short write ended
    kCount
};

// Names in the dump, in LoggerCount order.
extern const char* const kLoggerCountNames[];

constexpr size_t kCountedLoggers = 32;
using LoggerTable = InstanceTable<LoggerCount, kCountedLoggers>;
LoggerTable& loggerTable();

inline void countLogger(const void* logger, LoggerCount which) {
    loggerTable().count(logger, which);
}

// What became of a block of `length` bytes offered to `blocks` (null when the
// logger has no queue); called under the logger's lock, right after the offer.
void countOffer(const void* logger, const BlockQueue* blocks, BlockQueue::Offer offer,
                unsigned int length);

// A writer's pass over the queue wrote `blocks` blocks holding `bytes`, and
// ended on a short write when `fellShort`.
void countPass(const void* logger, size_t blocks, size_t bytes, bool fellShort);

}  // namespace logpoint
}  // namespace jov

#endif  // JOV_LOGPOINT_LOGPOINT_COUNTERS_H
