#include "logpoint/block_arena.h"

#include <stdlib.h>
#include <string.h>

namespace jov {
namespace logpoint {
namespace {

constexpr size_t kAlign = alignof(LogPoint::Buffer);
// Blocks of at least this many bytes fit the room roomFor gives.
constexpr size_t kSmallestPlannedBlock = 256;

size_t roundUp(size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

}  // namespace

BlockArena::~BlockArena() { free(mStorage); }

size_t BlockArena::recordSize(uint32_t length) {
    return roundUp(sizeof(LogPoint::Buffer) + length);
}

size_t BlockArena::roomFor(size_t queuedBytes) {
    // Per block its Buffer (rounded), and 4 KiB for the end of the ring, which
    // a block that doesn't fit there leaves unused.
    const size_t perBlock = recordSize(0);
    return roundUp(queuedBytes + queuedBytes / kSmallestPlannedBlock * perBlock + 4096);
}

bool BlockArena::reserve(size_t bytes) {
    if (mStorage != nullptr) return true;
    mStorage = static_cast<uint8_t*>(malloc(bytes));
    if (mStorage == nullptr) return false;
    mSize = bytes;
    mHead = mTail = mWrapEnd = 0;
    mWrapped = false;
    return true;
}

LogPoint::Buffer* BlockArena::take(const void* data, uint32_t length) {
    if (mStorage == nullptr || length >= mSize) return nullptr;
    const size_t need = recordSize(length);
    size_t at;
    if (!mWrapped && mSize - mTail >= need) {
        at = mTail;
    } else if (!mWrapped && mHead >= need) {
        // Wraps: the rest of the ring's end stays unused until the head
        // passes it.
        mWrapEnd = mTail;
        mWrapped = true;
        at = 0;
    } else if (mWrapped && mHead - mTail >= need) {
        at = mTail;
    } else {
        return nullptr;
    }
    mTail = at + need;
    // Every record starts at a multiple of the Buffer's alignment.
    auto* block = static_cast<LogPoint::Buffer*>(static_cast<void*>(mStorage + at));
    block->data = mStorage + at + sizeof(LogPoint::Buffer);
    block->length = length;
    if (length > 0) memcpy(block->data, data, length);
    return block;
}

bool BlockArena::holds(const LogPoint::Buffer* block) const {
    const auto* p = reinterpret_cast<const uint8_t*>(block);
    return mStorage != nullptr && p >= mStorage && p < mStorage + mSize;
}

void BlockArena::giveBack(const LogPoint::Buffer* block) {
    mHead = static_cast<size_t>(reinterpret_cast<const uint8_t*>(block) - mStorage) +
            recordSize(block->length);
    if (mWrapped && mHead == mWrapEnd) {
        mHead = 0;
        mWrapped = false;
    }
    if (!mWrapped && mHead == mTail) mHead = mTail = 0;  // empty: from the start again
}

}  // namespace logpoint
}  // namespace jov
