#include "logpoint/block_queue.h"

#include <string.h>

#include <atomic>
#include <new>

#include "common/jov_log.h"
#include "logpoint/logpoint_texts.h"

namespace jov {
namespace logpoint {
namespace {
std::atomic<size_t> gQueuedBytesLimit{kMaxQueuedBytes};
}  // namespace

size_t queuedBytesLimit() { return gQueuedBytesLimit.load(std::memory_order_relaxed); }

void setQueuedBytesLimitForTest(size_t limit) {
    gQueuedBytesLimit.store(limit == 0 ? kMaxQueuedBytes : limit, std::memory_order_relaxed);
}

LogPoint::Buffer* makeBlock(const void* data, unsigned int length) {
    LogPoint::Buffer* block = new (std::nothrow) LogPoint::Buffer;
    if (block == nullptr) return nullptr;
    block->data = new (std::nothrow) uint8_t[length];
    if (block->data == nullptr) {
        delete block;
        return nullptr;
    }
    if (length > 0) memcpy(block->data, data, length);
    block->length = length;
    return block;
}

void freeBlock(LogPoint::Buffer* block) {
    delete[] block->data;
    delete block;
}

void reportDroppedWhileHeld(uint32_t dropped) {
    if (dropped > 0) JOV_LOGE(kTag, kDroppedWhileUnopened, dropped);
}

BlockQueue::Offer BlockQueue::offer(LogPoint::Buffer* block) {
    if (mWritersHeld) {
        ++mDroppedWhileHeld;
        return Offer::kDropped;
    }
    const size_t limit = queuedBytesLimit();
    if (mBytes > limit || block->length > limit - mBytes) {
        const bool firstOfRun = !mFull;
        mFull = true;
        return firstOfRun ? Offer::kDroppedFirstOfFullRun : Offer::kDropped;
    }
    const size_t countBefore = size();
    push(block);
    // push reports no failure; a queue that didn't grow couldn't allocate.
    if (size() == countBefore) return Offer::kDropped;
    mBytes += block->length;
    mFull = false;
    return Offer::kQueued;
}

void BlockQueue::removeWritten(size_t count, size_t bytes) {
    removeItemsAt(0, count);
    mBytes -= bytes;
}

bool BlockQueue::openFailed() {
    mWritersHeld = true;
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
