// The chunks a push queues, and one drained chunk kept aside so that the next
// push can refill it instead of allocating a new one. The spare is
// process-wide (any FIFO's read leaves it, any FIFO's push takes it), so that
// a producer and a consumer on different threads share it, and it lives
// outside the objects: AudioFifo's fields are part of its exported layout.
// Internal.
#ifndef JOV_FIFO_SPARE_CHUNK_H
#define JOV_FIFO_SPARE_CHUNK_H

#include <stddef.h>
#include <utils/Vector.h>

namespace jov {
namespace fifo {

using Chunk = android::Vector<short>;

// The largest chunk kept as the spare, in samples: larger ones are freed, so
// that the spare never holds more than 32 KiB.
constexpr size_t kSpareChunkMaxSamples = 16384;

// A chunk of exactly `count` samples whose values are left over from an
// earlier push (the caller writes every one), or an empty chunk when no room
// for them could be had; null when not even an empty chunk could. Takes the
// spare when it has the room, else allocates (two allocations).
Chunk* takeChunk(size_t count);

// Keeps a chunk the queue is done with (its samples as they are) as the spare,
// freeing the spare it replaces, or frees it when it is larger than
// kSpareChunkMaxSamples.
void dropChunk(Chunk* chunk);

}  // namespace fifo
}  // namespace jov

#endif  // JOV_FIFO_SPARE_CHUNK_H
