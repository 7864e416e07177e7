/*
 * Keeps queued blocks in order through a ring of pointers, each to a block that lies in the arena
 * or in an allocation of its own. offer copies the data in at the newest end; the writer reads the
 * oldest pointers with copyFront and, once their bytes are written, passes their count and byte
 * total to removeWritten, which frees them. After openFailed, offer only counts and drops blocks
 * until resume lets writers start again.
 */
#include "logpoint/block_queue.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <new>

#include "common/jov_log.h"
#include "logpoint/logpoint_texts.h"

namespace jov {
namespace logpoint {
namespace {
std::atomic<size_t> gQueuedBytesLimit{kMaxQueuedBytes};

// Ring room made with the arena: pointers for the bound's worth of 256-byte
// blocks. Without an arena the ring starts at kFirstRingRoom and doubles.
constexpr size_t kPlannedBlockBytes = 256;
constexpr size_t kFirstRingRoom = 64;

// A block of its own, as one allocation: the Buffer, then the bytes.
LogPoint::Buffer* allocateBlock(const void* data, uint32_t length) {
    const size_t bytes = sizeof(LogPoint::Buffer) + length;
    if (bytes < length) return nullptr;  // beyond a 32-bit address space
    void* room = ::operator new(bytes, std::nothrow);
    if (room == nullptr) return nullptr;
    auto* block = static_cast<LogPoint::Buffer*>(room);
    block->data = static_cast<uint8_t*>(room) + sizeof(LogPoint::Buffer);
    block->length = length;
    if (length > 0) memcpy(block->data, data, length);
    return block;
}

}  // namespace

size_t queuedBytesLimit() { return gQueuedBytesLimit.load(std::memory_order_relaxed); }

void setQueuedBytesLimitForTest(size_t limit) {
    gQueuedBytesLimit.store(limit == 0 ? kMaxQueuedBytes : limit, std::memory_order_relaxed);
}

void reportDroppedWhileHeld(uint32_t dropped) {
    if (dropped > 0) JOV_LOGE(kTag, kDroppedWhileUnopened, dropped);
}

BlockQueue::~BlockQueue() {
    // Oldest first, the order in which the arena must get its blocks back. The arena's storage
    // outlives this loop, since mArena is destroyed after the body.
    while (mCount > 0) {
        LogPoint::Buffer* block = (*this)[mFirst];
        mFirst = (mFirst + 1) % size();
        --mCount;
        freeBlock(block);
    }
}

bool BlockQueue::reserve() {
    if (mArena.reserved()) return true;
    // A limit raised by a test doesn't enlarge the storage; blocks that find no room there get
    // their own allocation.
    const size_t bound = std::min(queuedBytesLimit(), kMaxQueuedBytes);
    const size_t room = BlockArena::roomFor(bound);
    if (!mArena.reserve(room)) return false;
    const size_t ringRoom = room / (kPlannedBlockBytes + sizeof(LogPoint::Buffer));
    if (mCount == 0 && size() < ringRoom) {
        mFirst = 0;
        insertAt(nullptr, size(), ringRoom - size());
    }
    return true;
}

bool BlockQueue::roomForOne() {
    if (mCount < size()) return true;
    // Full: the ring doubles by a gap opened where its first entry is, so that
    // the entries keep their order (the first ones move up behind the gap).
    const size_t before = size();
    const size_t grow = std::max(before, kFirstRingRoom);
    insertAt(nullptr, mFirst, grow);
    // The platform array reports a failed growth only by its count.
    if (size() != before + grow) return false;
    // With 64 slots, all full, and mFirst at 10, the gap takes slots 10 to 73 and the entries from
    // 10 to 63 move to 74 to 127. mFirst becomes 74, and reading wraps after 127 to the entries
    // still at 0 to 9.
    if (mCount > 0) mFirst += grow;
    return true;
}

LogPoint::Buffer* BlockQueue::takeBlock(const void* data, uint32_t length) {
    LogPoint::Buffer* block = mArena.take(data, length);
    return block != nullptr ? block : allocateBlock(data, length);
}

void BlockQueue::freeBlock(LogPoint::Buffer* block) {
    if (mArena.holds(block)) {
        mArena.giveBack(block);
    } else {
        ::operator delete(block);
    }
}

BlockQueue::Offer BlockQueue::offer(const void* data, uint32_t length) {
    if (mWritersHeld) {
        ++mDroppedWhileHeld;
        return Offer::kDropped;
    }
    const size_t limit = queuedBytesLimit();
    // The first test keeps `limit - mBytes` from wrapping below zero when the limit was lowered
    // under what is already queued.
    if (mBytes > limit || length > limit - mBytes) {
        const bool firstOfRun = !mFull;
        mFull = true;
        return firstOfRun ? Offer::kDroppedFirstOfFullRun : Offer::kDropped;
    }
    mFull = false;
    // The slot is secured before the block is taken, so that a block, once taken, has a place in
    // the ring and can't leak.
    LogPoint::Buffer* block = roomForOne() ? takeBlock(data, length) : nullptr;
    if (block == nullptr) {
        const bool firstOfRun = !mNoMemory;
        mNoMemory = true;
        return firstOfRun ? Offer::kDroppedFirstOfNoMemoryRun : Offer::kDropped;
    }
    mNoMemory = false;
    editItemAt((mFirst + mCount) % size()) = block;
    ++mCount;
    mBytes += length;
    return Offer::kQueued;
}

void BlockQueue::copyFront(LogPoint::Buffer** out, size_t n) const {
    n = std::min(n, mCount);
    if (n == 0) return;
    // The run up to the ring's end, then the rest from slot 0: with 64 slots, mFirst 60 and n 10,
    // 4 pointers and then 6.
    const size_t firstRun = std::min(n, size() - mFirst);
    memcpy(out, array() + mFirst, firstRun * sizeof(LogPoint::Buffer*));
    memcpy(out + firstRun, array(), (n - firstRun) * sizeof(LogPoint::Buffer*));
}

void BlockQueue::removeWritten(size_t n, size_t bytes) {
    n = std::min(n, mCount);
    for (size_t i = 0; i < n; ++i) {
        LogPoint::Buffer* block = (*this)[mFirst];
        mFirst = (mFirst + 1) % size();
        --mCount;
        freeBlock(block);
    }
    if (mCount == 0) mFirst = 0;
    mBytes -= bytes;
}

bool BlockQueue::openFailed() {
    mWritersHeld = true;
    // resume leaves this flag set and only nameChanged clears it, so later failures to open the
    // same name aren't news.
    const bool news = !mOpenFailureLogged;
    mOpenFailureLogged = true;
    return news;
}

uint32_t BlockQueue::resume() {
    mWritersHeld = false;
    const uint32_t dropped = mDroppedWhileHeld;
    mDroppedWhileHeld = 0;
    return dropped;
}

}  // namespace logpoint
}  // namespace jov
