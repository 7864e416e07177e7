// What a logger's `buffers` points at: the queue of blocks, and beside it the
// little the logger has to remember that its exported fields don't hold. The
// exported class keeps exactly its documented fields, so this state lives in
// the queue object the logger owns. Every member is guarded by the owning
// logger's queueLock; LogPoint::queue() hands it out under that lock.
#ifndef JOV_LOGPOINT_BLOCK_QUEUE_H
#define JOV_LOGPOINT_BLOCK_QUEUE_H

#include <stddef.h>
#include <stdint.h>
#include <utils/Vector.h>

#include "jov_log_point.h"

namespace jov {
namespace logpoint {

// Most bytes the queue holds: 4 s of 48 kHz stereo 16-bit audio. A writer that
// can't keep up loses the newest blocks rather than the process its memory.
constexpr size_t kMaxQueuedBytes = 4 * 48000 * 2 * 2;

// The bound in force: kMaxQueuedBytes unless a test or benchmark changed it.
size_t queuedBytesLimit();
// Test seam: replaces the bound for every logger; 0 restores kMaxQueuedBytes.
void setQueuedBytesLimitForTest(size_t limit);

// A block holding a copy of `length` bytes at `data`; null when it can't be
// allocated.
LogPoint::Buffer* makeBlock(const void* data, unsigned int length);
void freeBlock(LogPoint::Buffer* block);

// Logs the count resume() or droppedWhileHeld() gave, unless it is 0.
void reportDroppedWhileHeld(uint32_t dropped);

class BlockQueue : public android::Vector<LogPoint::Buffer*> {
public:
    enum class Offer {
        kQueued,
        kDropped,
        // Dropped as the first block of a run that finds the queue full.
        kDroppedFirstOfFullRun,
    };

    // Appends `block` unless writers are held (see openFailed) or the block
    // would take the queue past its byte bound. A dropped block stays the
    // caller's.
    Offer offer(LogPoint::Buffer* block);

    // The writer has written the first `count` blocks, holding `bytes`:
    // removes them from the queue.
    void removeWritten(size_t count, size_t bytes);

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

    // The last block offered was dropped at the byte bound.
    bool full() const { return mFull; }

    // Bytes of the queued blocks.
    size_t bytes() const { return mBytes; }

    // writerThread holds a thread not yet joined.
    bool writerToJoin = false;

private:
    size_t mBytes = 0;
    bool mWritersHeld = false;
    bool mOpenFailureLogged = false;
    uint32_t mDroppedWhileHeld = 0;
    // The last block offered didn't fit.
    bool mFull = false;
};

}  // namespace logpoint
}  // namespace jov

#endif  // JOV_LOGPOINT_BLOCK_QUEUE_H
