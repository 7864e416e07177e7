// Read-only views of a logger's state for tests and benchmarks, taken under its
// lock. Internal: not part of the exported interface.
#ifndef JOV_LOGPOINT_LOG_POINT_INSPECTOR_H
#define JOV_LOGPOINT_LOG_POINT_INSPECTOR_H

#include <pthread.h>
#include <stdio.h>
#include <utils/Vector.h>

#include <cstddef>
#include <cstdint>

#include "common/scoped_lock.h"
#include "jov_log_point.h"
#include "logpoint/block_queue.h"
#include "logpoint/writer_state.h"

struct LogPointInspector {
    // A writer has been started and hasn't stopped.
    static bool isRunning(LogPoint& logger) {
        jov::ScopedLock lock(&logger.queueLock);
        return logger.running;
    }

    // Blocks queued and not yet removed: those the writer has written in its
    // current pass leave together when the pass ends.
    static size_t queuedBlocks(LogPoint& logger) {
        jov::ScopedLock lock(&logger.queueLock);
        const jov::logpoint::BlockQueue* blocks = logger.queue();
        return blocks != nullptr ? blocks->count() : 0;
    }

    // Bytes of the blocks queued.
    static size_t queuedBytes(LogPoint& logger) {
        jov::ScopedLock lock(&logger.queueLock);
        const jov::logpoint::BlockQueue* blocks = logger.queue();
        return blocks != nullptr ? blocks->bytes() : 0;
    }

    // The writer thread not yet joined; false when there is none.
    static bool writerThread(LogPoint& logger, pthread_t* thread) {
        jov::ScopedLock lock(&logger.queueLock);
        const jov::logpoint::BlockQueue* blocks = logger.queue();
        const bool started = blocks != nullptr && blocks->writerToJoin;
        if (started) *thread = logger.writerThread;
        return started;
    }

    // Benchmark seam: queues a copy of `length` bytes as logData does, but
    // starts no writer; run() starts it. False when the block was dropped.
    static bool queueWithoutWriter(LogPoint& logger, const void* data, unsigned int length) {
        jov::ScopedLock lock(&logger.queueLock);
        jov::logpoint::BlockQueue* blocks = logger.queue();
        return blocks != nullptr &&
               blocks->offer(data, length) == jov::logpoint::BlockQueue::Offer::kQueued;
    }

    // Test seam: one drain of the writer's, on the calling thread, into an open
    // `file`; true when the queue was emptied. No writer may run meanwhile.
    static bool drain(LogPoint& logger, FILE* file, jov::logpoint::WriterState& state) {
        return logger.drainQueue(file, "drained", state);
    }

    // Byte offset of each field from the start of `logger`, in declaration order.
    struct FieldOffsets {
        size_t filename, buffers, running, sampleRate, channels, writerThread, queueLock, queueCond;
    };
    static FieldOffsets fieldOffsets(const LogPoint& logger) JOV_NO_THREAD_SAFETY_ANALYSIS {
        const auto at = [&logger](const void* field) {
            return static_cast<size_t>(reinterpret_cast<uintptr_t>(field) -
                                       reinterpret_cast<uintptr_t>(&logger));
        };
        return {at(&logger.filename),   at(&logger.buffers),  at(&logger.running),
                at(&logger.sampleRate), at(&logger.channels), at(&logger.writerThread),
                at(&logger.queueLock),  at(&logger.queueCond)};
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
