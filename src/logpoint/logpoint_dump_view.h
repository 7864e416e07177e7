// The logger's fields its dump shows, read by a friend of LogPoint only while
// the logger's lock is free at once. Internal.
#ifndef JOV_LOGPOINT_LOGPOINT_DUMP_VIEW_H
#define JOV_LOGPOINT_LOGPOINT_DUMP_VIEW_H

#include <pthread.h>
#include <string.h>

#include "jov_log_point.h"
#include "logpoint/block_queue.h"

// Reads a logger's fields for its dump; a friend of LogPoint.
struct LogPointDumpView {
    struct State {
        char filename[sizeof(LogPoint::filename)];
        bool running;
        bool hasQueue;
        bool writersHeld;
        uint32_t sampleRate, channels;
        size_t queuedBlocks, queuedBytes;
        uint32_t droppedWhileHeld;
    };

    // The state, when the logger's lock was free at once.
    static bool tryRead(LogPoint& logger, State* state) JOV_NO_THREAD_SAFETY_ANALYSIS {
        if (pthread_mutex_trylock(&logger.queueLock) != 0) return false;
        memcpy(state->filename, logger.filename, sizeof(state->filename));
        state->running = logger.running;
        state->sampleRate = logger.sampleRate;
        state->channels = logger.channels;
        const jov::logpoint::BlockQueue* blocks = logger.queue();
        state->hasQueue = blocks != nullptr;
        state->writersHeld = blocks != nullptr && blocks->writersHeld();
        state->queuedBlocks = blocks != nullptr ? blocks->count() : 0;
        state->queuedBytes = blocks != nullptr ? blocks->bytes() : 0;
        state->droppedWhileHeld = blocks != nullptr ? blocks->droppedWhileHeld() : 0;
        pthread_mutex_unlock(&logger.queueLock);
        return true;
    }

    // The logger's lock, for a test that holds it while a dump runs.
    static jov_mutex_t* lockForTest(LogPoint& logger) { return &logger.queueLock; }
};

#endif  // JOV_LOGPOINT_LOGPOINT_DUMP_VIEW_H
