// What a logger's `buffers` points at: the queue of blocks, and beside it the
// little the logger has to remember that its exported fields don't hold. The
// exported class keeps exactly its documented fields, so this state lives in
// the queue object the logger owns. Every member is guarded by the owning
// logger's queueLock; LogPoint::queue() hands it out under that lock.
//
// Memory. Once the logger is named, the queue holds its blocks in storage
// reserved up to its byte bound (BlockArena), and the pointers in the
// platform array, used as a ring whose element count is its capacity: it is
// never shrunk and grows only when more blocks are queued than ever before
// (room for the bound's worth of 256-byte blocks is made with the arena).
// Queueing a block and removing written ones then never call the allocator.
// A block the arena has no room for (the queue unnamed, the reservation
// refused, many small blocks) is allocated on its own, as before. All of it is
// freed with the logger.
#ifndef JOV_LOGPOINT_BLOCK_QUEUE_H
#define JOV_LOGPOINT_BLOCK_QUEUE_H

#include <stddef.h>
#include <stdint.h>
#include <utils/Vector.h>

#include "jov_log_point.h"
#include "logpoint/block_arena.h"

namespace jov {
namespace logpoint {

// Most bytes the queue holds: 4 s of 48 kHz stereo 16-bit audio. A writer that
// can't keep up loses the newest blocks rather than the process its memory.
constexpr size_t kMaxQueuedBytes = 4 * 48000 * 2 * 2;

// The bound in force: kMaxQueuedBytes unless a test or benchmark changed it.
size_t queuedBytesLimit();
// Test seam: replaces the bound for every logger; 0 restores kMaxQueuedBytes.
void setQueuedBytesLimitForTest(size_t limit);

// Logs the count resume() or droppedWhileHeld() gave, unless it is 0.
void reportDroppedWhileHeld(uint32_t dropped);

class BlockQueue : public android::Vector<LogPoint::Buffer*> {
public:
    BlockQueue() = default;
    // Frees every block still queued and the reserved storage.
    ~BlockQueue() override;
    BlockQueue(const BlockQueue&) = delete;
    BlockQueue& operator=(const BlockQueue&) = delete;

    enum class Offer {
        kQueued,
        kDropped,
        // Dropped as the first block of a run that finds the queue full.
        kDroppedFirstOfFullRun,
        // Dropped as the first block of a run that finds no memory.
        kDroppedFirstOfNoMemoryRun,
    };

    // Reserves the storage for the bound in force (see above), unless done;
    // false when it can't be had, and blocks are then allocated one by one.
    bool reserve();

    // Queues a copy of `length` bytes at `data` unless writers are held (see
    // openFailed), the block would take the queue past its byte bound, or no
    // memory can be had for it.
    Offer offer(const void* data, uint32_t length);

    // Blocks queued.
    size_t count() const { return mCount; }
    bool empty() const { return mCount == 0; }

    // Copies the pointers of the first `n` blocks (at most count()) to `out`.
    // They stay valid until removeWritten removes them; only the writer does.
    void copyFront(LogPoint::Buffer** out, size_t n) const;

    // The writer has written the first `n` blocks, holding `bytes`: removes
    // them from the queue and frees them. Never allocates, never fails.
    void removeWritten(size_t n, size_t bytes);

    // The writer couldn't open the file. From now on no writer starts and
    // every block offered is dropped, until resume(). True when the failure
    // is to be logged: once for each name.
    bool openFailed();

    // No writer may start: the last one couldn't open the file.
    bool writersHeld() const { return mWritersHeld; }

    // A setter was accepted, so the next block may start a writer again.
    // Returns, and forgets, the number of blocks dropped while writers were held.
    uint32_t resume();

    // The file name changed: its open failure is news again.
    void nameChanged() { mOpenFailureLogged = false; }

    // Blocks dropped while writers were held, not yet reported by resume().
    uint32_t droppedWhileHeld() const { return mDroppedWhileHeld; }

    // Bytes of the queued blocks.
    size_t bytes() const { return mBytes; }

    // writerThread holds a thread not yet joined.
    bool writerToJoin = false;

private:
    // Room in the ring for one more pointer; false when it can't grow.
    bool roomForOne();
    LogPoint::Buffer* takeBlock(const void* data, uint32_t length);
    void freeBlock(LogPoint::Buffer* block);

    BlockArena mArena;
    // The ring: mCount pointers from index mFirst, wrapping at size().
    size_t mFirst = 0;
    size_t mCount = 0;
    size_t mBytes = 0;
    bool mWritersHeld = false;
    bool mOpenFailureLogged = false;
    uint32_t mDroppedWhileHeld = 0;
    // The last block offered didn't fit, or found no memory.
    bool mFull = false;
    bool mNoMemory = false;
};

}  // namespace logpoint
}  // namespace jov

#endif  // JOV_LOGPOINT_BLOCK_QUEUE_H
