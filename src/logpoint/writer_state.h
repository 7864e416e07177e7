// The writer thread's own bookkeeping, touched by no other thread: where it
// stands in the first queued block, whether writes are failing, and the room
// for one pass over the queue.
#ifndef JOV_LOGPOINT_WRITER_STATE_H
#define JOV_LOGPOINT_WRITER_STATE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <memory>

#include "jov_log_point.h"

namespace jov {
namespace logpoint {

struct WriterState {
    // Writes what isn't yet in the file of `block`, the first one queued, with
    // one write call. True when all of it is in the file; otherwise the next
    // call writes the rest. The first short write of a run is logged against
    // `name`.
    bool writeRest(FILE* file, const LogPoint::Buffer& block, const char* name);

    // Room for the pointers of a pass over `wanted` blocks; `*granted` tells
    // how many fit, at least 1 (fewer than wanted only when memory is short).
    LogPoint::Buffer** passSlots(size_t wanted, size_t* granted);

private:
    // Bytes of the first queued block already in the file.
    uint32_t mFirstWritten = 0;
    // The last write attempt fell short.
    bool mWriteFailing = false;
    std::unique_ptr<LogPoint::Buffer*[]> mPass;
    size_t mPassCapacity = 0;
    // A pass of one block when no larger room can be had.
    LogPoint::Buffer* mSingleSlot = nullptr;
};

}  // namespace logpoint
}  // namespace jov

#endif  // JOV_LOGPOINT_WRITER_STATE_H
