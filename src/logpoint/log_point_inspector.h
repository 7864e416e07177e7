// Read-only views of a logger's state for tests and benchmarks, taken under its
// lock. Internal: not part of the exported interface.
#ifndef JOV_LOGPOINT_LOG_POINT_INSPECTOR_H
#define JOV_LOGPOINT_LOG_POINT_INSPECTOR_H

#include <pthread.h>
#include <utils/Vector.h>

#include <cstddef>

#include "common/scoped_lock.h"
#include "jov_log_point.h"

struct LogPointInspector {
    // A writer has been started and hasn't stopped.
    static bool isRunning(LogPoint& logger) {
        jov::ScopedLock lock(&logger.queueLock);
        return logger.running;
    }

    // Blocks queued and not yet completely written.
    static size_t queuedBlocks(LogPoint& logger) {
        jov::ScopedLock lock(&logger.queueLock);
        return logger.buffers->size();
    }

    // The writer thread not yet joined; false when there is none.
    static bool writerThread(LogPoint& logger, pthread_t* thread) {
        jov::ScopedLock lock(&logger.queueLock);
        if (logger.writerStarted) *thread = logger.writerThread;
        return logger.writerStarted;
    }

    static unsigned int sampleRate(LogPoint& logger) {
        jov::ScopedLock lock(&logger.queueLock);
        return logger.sampleRate;
    }
    static unsigned int channels(LogPoint& logger) {
        jov::ScopedLock lock(&logger.queueLock);
        return logger.channels;
    }
};

#endif  // JOV_LOGPOINT_LOG_POINT_INSPECTOR_H
