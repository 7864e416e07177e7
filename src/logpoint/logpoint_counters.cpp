/*
 * Turns the outcome of a queue offer or a writer pass into additions to that logger's entry in one
 * shared table. Both recorders look the entry up first and count nothing when there is none. An
 * offer adds either to the queued counts or to a single drop count.
 */
#include "logpoint/logpoint_counters.h"

namespace jov {
namespace logpoint {
namespace {

// Constant-initialised: a logger made during static construction finds it.
LoggerTable gLoggers;

}  // namespace

// The assertion below catches a missing name, not two swapped ones: keep LoggerCount's order.
const char* const kLoggerCountNames[] = {
    "blocks queued",
    "bytes queued",
    "blocks written",
    "bytes written",
    "blocks dropped (queue bound)",
    "blocks dropped (no file)",
    "blocks dropped (no memory)",
    "failed opens",
    "write errors",
};
static_assert(sizeof(kLoggerCountNames) / sizeof(kLoggerCountNames[0]) ==
                  static_cast<size_t>(LoggerCount::kCount),
              "one name per counter");

LoggerTable& loggerTable() { return gLoggers; }

void countOffer(const void* logger, const BlockQueue* blocks, BlockQueue::Offer offer,
                unsigned int length) {
    LoggerTable::Counters* counters = loggerTable().find(logger);
    if (counters == nullptr) return;
    if (offer == BlockQueue::Offer::kQueued) {
        counters->add(LoggerCount::kBlocksQueued);
        counters->add(LoggerCount::kBytesQueued, length);
    } else if (blocks != nullptr && blocks->writersHeld()) {
        // Tested before the bound, so a held queue that is also full counts here.
        counters->add(LoggerCount::kDroppedNoFile);
    } else if (blocks != nullptr && blocks->full()) {
        counters->add(LoggerCount::kDroppedAtBound);
    } else {
        counters->add(LoggerCount::kDroppedNoMemory);
    }
}

void countPass(const void* logger, size_t blocks, size_t bytes, bool fellShort) {
    LoggerTable::Counters* counters = loggerTable().find(logger);
    if (counters == nullptr) return;
    counters->add(LoggerCount::kBlocksWritten, blocks);
    counters->add(LoggerCount::kBytesWritten, bytes);
    // A pass ends at its first short write, so it adds at most one.
    if (fellShort) counters->add(LoggerCount::kWriteErrors);
}

}  // namespace logpoint
}  // namespace jov
