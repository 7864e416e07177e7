// Storage for a logger's queued blocks, reserved once: a ring of bytes from
// which each block (its LogPoint::Buffer and its bytes, together) is taken at
// the newest end and given back at the oldest, in the order the queue holds
// them. Taking and giving back never call the allocator. Internal; guarded by
// the owning logger's lock.
#ifndef JOV_LOGPOINT_BLOCK_ARENA_H
#define JOV_LOGPOINT_BLOCK_ARENA_H

#include <stddef.h>
#include <stdint.h>

#include "jov_log_point.h"

namespace jov {
namespace logpoint {

class BlockArena {
public:
    BlockArena() = default;
    ~BlockArena();
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;

    // The room that holds `queuedBytes` bytes of blocks of 256 bytes or more,
    // their bookkeeping and the end of the ring included.
    static size_t roomFor(size_t queuedBytes);

    // Allocates `bytes` of room unless some is reserved already; false when it
    // can't be had (the arena then stays without room). Only while it holds
    // no block.
    bool reserve(size_t bytes);
    bool reserved() const { return mStorage != nullptr; }

    // A block holding a copy of `length` bytes at `data`, from the ring; null
    // when the ring has no room for it now.
    LogPoint::Buffer* take(const void* data, uint32_t length);

    // True when `block` came from this arena.
    bool holds(const LogPoint::Buffer* block) const;

    // Gives back the oldest block taken and not yet given back, which is
    // `block`.
    void giveBack(const LogPoint::Buffer* block);

private:
    static size_t recordSize(uint32_t length);

    uint8_t* mStorage = nullptr;
    size_t mSize = 0;
    // Blocks occupy [mHead, mTail), or when wrapped [mHead, mWrapEnd) and then
    // [0, mTail).
    size_t mHead = 0;
    size_t mTail = 0;
    size_t mWrapEnd = 0;
    bool mWrapped = false;
};

}  // namespace logpoint
}  // namespace jov

#endif  // JOV_LOGPOINT_BLOCK_ARENA_H
