#include "fifo/chunk_pool.h"

#include <algorithm>
#include <new>

#include "fifo/reversed_copy.h"

namespace jov {
namespace fifo {
namespace {

Chunk* chunkAt(const ChunkArray& chunks, size_t i) { return static_cast<Chunk*>(chunks[i]); }

// Live chunks come first; the first pooled one (queued 0) ends them.
size_t liveChunks(const ChunkArray& chunks) {
    size_t i = 0;
    while (i < chunks.size() && chunkAt(chunks, i)->queued > 0) ++i;
    return i;
}

// Swaps two entries of the array in place; false when its storage can't be
// edited (it is never shared, so that never happens in practice).
bool swapEntries(ChunkArray& chunks, size_t a, size_t b) {
    if (a == b) return true;
    android::Vector<short>** entries = chunks.editArray();
    if (entries == nullptr) return false;
    std::swap(entries[a], entries[b]);
    return true;
}

// The pooled chunk (index >= first) best placed to take `count` samples: one
// whose element count already covers them, else one whose room does, else
// the largest. `chunks.size()` when the pool is empty.
size_t choosePooled(const ChunkArray& chunks, size_t first, size_t count) {
    size_t withRoom = chunks.size();
    size_t largest = chunks.size();
    for (size_t i = first; i < chunks.size(); ++i) {
        const Chunk* chunk = chunkAt(chunks, i);
        if (chunk->size() >= count) return i;
        if (withRoom == chunks.size() && chunk->capacity() >= count) withRoom = i;
        if (largest == chunks.size() || chunk->capacity() > chunkAt(chunks, largest)->capacity()) {
            largest = i;
        }
    }
    return withRoom != chunks.size() ? withRoom : largest;
}

// Gives `chunk` at least `count` elements, and room for `room` when it has to
// grow; the platform array reports a failed growth only by leaving the count
// as it was (a room it can't get is only a hint).
bool holdAtLeast(Chunk* chunk, size_t count, size_t room) {
    if (chunk->size() >= count) return true;
    if (room > count && chunk->capacity() < room) chunk->setCapacity(room);
    chunk->insertAt(static_cast<short>(0), chunk->size(), count - chunk->size());
    return chunk->size() >= count;
}

// A new chunk of `count` elements (room for `room`) appended to the array;
// null when memory is short, with the array as it was.
Chunk* appendNewChunk(ChunkArray& chunks, size_t count, size_t room) {
    Chunk* chunk = new (std::nothrow) Chunk();
    if (chunk == nullptr) return nullptr;
    const size_t before = chunks.size();
    if (!holdAtLeast(chunk, count, room) || (chunks.push(chunk), chunks.size() == before)) {
        delete chunk;
        return nullptr;
    }
    return chunk;
}

// Frees pooled chunks from the array's end while the pool is over its bound.
// Each is removed from the array before it is freed; one that can't be removed
// (the array couldn't reallocate) stays pooled.
void trimPool(ChunkArray& chunks) {
    const size_t live = liveChunks(chunks);
    size_t pooled = chunks.size() - live;
    size_t room = 0;
    for (size_t i = live; i < chunks.size(); ++i) room += chunkAt(chunks, i)->capacity();
    while (pooled > 0 && (pooled > kPoolMaxChunks || room > kPoolMaxSamples)) {
        const size_t before = chunks.size();
        Chunk* last = chunkAt(chunks, before - 1);
        chunks.removeItemsAt(before - 1, 1);
        if (chunks.size() == before) return;
        room -= last->capacity();
        --pooled;
        delete last;
    }
}

}  // namespace

size_t queuedSamples(const ChunkArray& chunks) {
    size_t total = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
        const size_t queued = chunkAt(chunks, i)->queued;
        if (queued == 0) break;
        total += queued;
    }
    return total;
}

bool storeReversed(ChunkArray& chunks, const short* samples, size_t count, size_t room) {
    if (count == 0) return true;
    const size_t live = liveChunks(chunks);
    Chunk* chunk = nullptr;
    const size_t pooled = choosePooled(chunks, live, count);
    if (pooled < chunks.size() && holdAtLeast(chunkAt(chunks, pooled), count, room) &&
        swapEntries(chunks, live, pooled)) {
        chunk = chunkAt(chunks, live);
    } else {
        // Appended behind the pool: moved up to the live ones' end.
        chunk = appendNewChunk(chunks, count, room);
        if (chunk == nullptr || !swapEntries(chunks, live, chunks.size() - 1)) return false;
    }
    copyReversed(samples, chunk->editArray(), count);
    chunk->queued = count;
    return true;
}

size_t takeOldest(ChunkArray& chunks, short* out, size_t wanted) {
    const size_t live = liveChunks(chunks);
    size_t taken = 0;
    size_t emptied = 0;
    while (emptied < live && taken < wanted) {
        Chunk* chunk = chunkAt(chunks, emptied);
        const size_t take = std::min(chunk->queued, wanted - taken);
        // The oldest samples are the last ones queued.
        copyReversed(chunk->array() + (chunk->queued - take), out + taken, take);
        chunk->queued -= take;
        taken += take;
        if (chunk->queued == 0) ++emptied;
    }
    if (emptied > 0) {
        android::Vector<short>** entries = chunks.editArray();
        // Behind the live ones: the array keeps its count.
        if (entries != nullptr) std::rotate(entries, entries + emptied, entries + live);
        trimPool(chunks);
    }
    return taken;
}

void releaseAll(ChunkArray& chunks) {
    for (size_t i = 0; i < chunks.size(); ++i) delete chunks[i];
    // Assigning an empty array releases the storage without allocating.
    chunks = ChunkArray();
}

size_t pooledChunks(const ChunkArray& chunks) { return chunks.size() - liveChunks(chunks); }

size_t pooledSamples(const ChunkArray& chunks) {
    size_t room = 0;
    for (size_t i = liveChunks(chunks); i < chunks.size(); ++i)
        room += chunkAt(chunks, i)->capacity();
    return room;
}

}  // namespace fifo
}  // namespace jov
