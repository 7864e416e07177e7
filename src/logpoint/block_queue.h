// What a logger's `buffers` points at: the queue of blocks, and beside it the
// little the logger has to remember that its exported fields don't hold. The
// exported class keeps exactly its documented fields, so this state lives in
// the queue object the logger owns. Every member is guarded by the owning
// logger's queueLock; LogPoint::queue() hands it out under that lock.
#ifndef JOV_LOGPOINT_BLOCK_QUEUE_H
#define JOV_LOGPOINT_BLOCK_QUEUE_H

#include <utils/Vector.h>

#include "jov_log_point.h"

namespace jov {
namespace logpoint {

class BlockQueue : public android::Vector<LogPoint::Buffer*> {
public:
    // writerThread holds a thread not yet joined.
    bool writerToJoin = false;
};

}  // namespace logpoint
}  // namespace jov

#endif  // JOV_LOGPOINT_BLOCK_QUEUE_H
