// The FIFO's queue of chunks and the drained chunks it keeps for later pushes.
// Internal.
//
// AudioFifo's `chunks` array holds, oldest first, the chunks that still have
// samples to read (live), and after them the drained chunks kept for pushes
// to refill (the pool). A read moves the chunks it empties behind the live
// ones, so the array neither shrinks nor grows while the queue's shape
// repeats: in steady state a push refills a pooled chunk and a read moves
// pointers, and neither calls the allocator. The platform array would
// reallocate its storage whenever its count fell below half its room; keeping
// the drained chunks in it is what keeps the count up.
//
// Each chunk keeps its room and its element count; `queued` says how many of
// its elements, from index 0, are samples still to be read, newest first, so
// that a read takes from index queued - 1 down and no sample ever moves.
//
// The pool is bounded (kPoolMaxChunks chunks, kPoolMaxSamples samples of room):
// a read that would leave more drained chunks than that frees the surplus.
// releaseAll gives everything back; the FIFO calls it only off the audio path
// (clear, a format change, destruction).
//
// Every function here runs under the FIFO's lock.
#ifndef JOV_FIFO_CHUNK_POOL_H
#define JOV_FIFO_CHUNK_POOL_H

#include <stddef.h>
#include <utils/Vector.h>

namespace jov {
namespace fifo {

// One push's samples. Only chunks made here are ever in a FIFO's array.
struct Chunk : public android::Vector<short> {
    size_t queued = 0;
};

using ChunkArray = android::Vector<android::Vector<short>*>;

// Most drained chunks, and most samples of room in them, a FIFO keeps.
constexpr size_t kPoolMaxChunks = 8;
constexpr size_t kPoolMaxSamples = 32768;

// Samples queued in all live chunks.
size_t queuedSamples(const ChunkArray& chunks);

// Queues `count` samples as one chunk, newest first, in a pooled chunk when one
// has the room (no allocation), else in a pooled chunk grown or a new one,
// which is given room for `room` samples when that is more than `count` (the
// most a push of this size can bring), so that it takes any later push of the
// size. False when that memory can't be had: nothing is queued and the queue
// is as it was. A count of 0 queues nothing and succeeds.
bool storeReversed(ChunkArray& chunks, const short* samples, size_t count, size_t room = 0);

// Copies up to `wanted` of the oldest samples to `out`, oldest first, and
// returns how many. The chunks emptied join the pool; a surplus beyond the
// pool's bound is freed (the array may then shrink its storage, an
// allocation; when it can't, the surplus stays pooled).
size_t takeOldest(ChunkArray& chunks, short* out, size_t wanted);

// Frees every chunk, live and pooled, and the array's storage. Never
// allocates.
void releaseAll(ChunkArray& chunks);

// For tests: the chunks pooled and the room they hold, in samples.
size_t pooledChunks(const ChunkArray& chunks);
size_t pooledSamples(const ChunkArray& chunks);

}  // namespace fifo
}  // namespace jov

#endif  // JOV_FIFO_CHUNK_POOL_H
