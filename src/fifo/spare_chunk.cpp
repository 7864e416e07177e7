#include "fifo/spare_chunk.h"

#include <atomic>
#include <new>

namespace jov {
namespace fifo {
namespace {

// Owned by whoever takes it out: each exchange hands it over whole, and the
// acquire-release order makes the chunk's contents travel with it.
std::atomic<Chunk*> gSpare{nullptr};

Chunk* newChunk(size_t count) {
    Chunk* chunk = new (std::nothrow) Chunk();
    if (chunk == nullptr) return nullptr;
    // Sized in one step: the room first, exactly, then the count within it.
    // Either step failing leaves the chunk empty.
    if (count > 0 && chunk->setCapacity(count) >= 0) chunk->insertAt(static_cast<size_t>(0), count);
    return chunk;
}

}  // namespace

Chunk* takeChunk(size_t count) {
    Chunk* spare = gSpare.exchange(nullptr, std::memory_order_acq_rel);
    if (spare != nullptr) {
        // Within its room the count changes in place: growing fills from the
        // end, shrinking cuts the end (the array reallocates only when the
        // count falls below half the room).
        if (spare->capacity() >= count && spare->resize(count) == static_cast<ssize_t>(count)) {
            return spare;
        }
        delete spare;
    }
    return newChunk(count);
}

void dropChunk(Chunk* chunk) {
    if (chunk == nullptr) return;
    if (chunk->capacity() > kSpareChunkMaxSamples) {
        delete chunk;
        return;
    }
    delete gSpare.exchange(chunk, std::memory_order_acq_rel);
}

}  // namespace fifo
}  // namespace jov
