// Read-only views of a logger's state for tests and benchmarks, taken under its
// lock. Internal: not part of the exported interface.
#ifndef JOV_LOGPOINT_LOG_POINT_INSPECTOR_H
#define JOV_LOGPOINT_LOG_POINT_INSPECTOR_H

#include <pthread.h>
#include <utils/Vector.h>

#include <cstddef>

#include "jov_log_point.h"

struct LogPointInspector {
    // A writer has been started and hasn't stopped.
    static bool isRunning(LogPoint& logger) {
        pthread_mutex_lock(&logger.queueLock);
        const bool running = logger.running;
        pthread_mutex_unlock(&logger.queueLock);
        return running;
    }

    // Blocks queued and not yet completely written.
    static size_t queuedBlocks(LogPoint& logger) {
        pthread_mutex_lock(&logger.queueLock);
        const size_t count = logger.buffers->size();
        pthread_mutex_unlock(&logger.queueLock);
        return count;
    }

    // The writer thread not yet joined; false when there is none.
    static bool writerThread(LogPoint& logger, pthread_t* thread) {
        pthread_mutex_lock(&logger.queueLock);
        const bool started = logger.writerStarted;
        if (started) *thread = logger.writerThread;
        pthread_mutex_unlock(&logger.queueLock);
        return started;
    }

    static unsigned int sampleRate(LogPoint& logger) { return logger.sampleRate; }
    static unsigned int channels(LogPoint& logger) { return logger.channels; }
};

#endif  // JOV_LOGPOINT_LOG_POINT_INSPECTOR_H
