// The logger's life cycle and its callers' side: queueing blocks and starting
// the writer.
#include <string.h>
#include <time.h>

#include <new>

#include "common/jov_log.h"
#include "common/normal_thread.h"
#include "common/scoped_lock.h"
#include "jov_log_point.h"
#include "logpoint/block_queue.h"
#include "logpoint/logpoint_counters.h"
#include "logpoint/logpoint_texts.h"

LogPoint::LogPoint() : buffers(new (std::nothrow) jov::logpoint::BlockQueue()) {
    init();
    jov::logpoint::loggerTable().add(this);
}

// The analysis can't see that no other thread knows the logger yet.
void LogPoint::init() JOV_NO_THREAD_SAFETY_ANALYSIS {
    filename[0] = '\0';
    jov::logpoint::BlockQueue* blocks = queue();
    if (blocks != nullptr) blocks->writerToJoin = false;
    running = false;
    sampleRate = 0;
    channels = 0;
    pthread_mutex_init(&queueLock, nullptr);
    // The writer's pause between failed write attempts is a timed wait on this
    // condition; a monotonic clock keeps the pause short across clock changes.
    pthread_condattr_t condAttr;
    pthread_condattr_init(&condAttr);
    pthread_condattr_setclock(&condAttr, CLOCK_MONOTONIC);
    pthread_cond_init(&queueCond, &condAttr);
    pthread_condattr_destroy(&condAttr);
}

LogPoint::~LogPoint() {
    jov::logpoint::BlockQueue* blocks;
    bool joinWriter = false;
    pthread_t writer;
    uint32_t dropped = 0;
    {
        jov::ScopedLock lock(&queueLock);
        blocks = queue();
        if (running) {
            // Under the lock, so that the stop can't fall between the writer's
            // test of `running` and its wait.
            running = false;
            pthread_cond_signal(&queueCond);
        }
        if (blocks != nullptr) {
            joinWriter = blocks->writerToJoin;
            blocks->writerToJoin = false;
        }
        if (joinWriter) writer = writerThread;
        if (blocks != nullptr) dropped = blocks->droppedWhileHeld();
    }
    if (joinWriter) pthread_join(writer, nullptr);
    jov::logpoint::reportDroppedWhileHeld(dropped);
    jov::logpoint::loggerTable().remove(this);

    delete blocks;  // and every block still queued
    pthread_cond_destroy(&queueCond);
    pthread_mutex_destroy(&queueLock);
}

jov::logpoint::BlockQueue* LogPoint::queue() {
    return static_cast<jov::logpoint::BlockQueue*>(buffers);
}

uint32_t LogPoint::settingAcceptedLocked() {
    jov::logpoint::BlockQueue* blocks = queue();
    return blocks != nullptr ? blocks->resume() : 0;
}

void LogPoint::setWaveHeaderInfo(unsigned int newSampleRate, unsigned int newChannels) {
    bool refused;
    uint32_t dropped = 0;
    {
        jov::ScopedLock lock(&queueLock);
        refused = running;
        if (!refused) {
            sampleRate = newSampleRate;
            channels = newChannels;
            dropped = settingAcceptedLocked();
        }
    }
    if (refused) JOV_LOGE(jov::logpoint::kTag, jov::logpoint::kSetHeaderRunning);
    jov::logpoint::reportDroppedWhileHeld(dropped);
}

void LogPoint::logData(const void* data, unsigned int length) {
    if (data == nullptr && length > 0) {
        JOV_LOGE(jov::logpoint::kTag, jov::logpoint::kLogDataNoData, length);
        return;
    }
    jov::logpoint::BlockQueue::Offer offer =
        jov::logpoint::BlockQueue::Offer::kDroppedFirstOfNoMemoryRun;
    {
        jov::ScopedLock lock(&queueLock);
        jov::logpoint::BlockQueue* blocks = queue();
        if (blocks != nullptr) offer = blocks->offer(data, length);
        jov::logpoint::countOffer(this, blocks, offer, length);
        if (offer == jov::logpoint::BlockQueue::Offer::kQueued) {
            pthread_cond_signal(&queueCond);
            // Testing and starting under the lock keeps concurrent callers from
            // starting two writers.
            if (!running) startWriterLocked();
        }
    }
    if (offer == jov::logpoint::BlockQueue::Offer::kDroppedFirstOfFullRun) {
        JOV_LOGE(jov::logpoint::kTag, jov::logpoint::kQueueFull, jov::logpoint::queuedBytesLimit());
    } else if (offer == jov::logpoint::BlockQueue::Offer::kDroppedFirstOfNoMemoryRun) {
        JOV_LOGE(jov::logpoint::kTag, jov::logpoint::kNoMemory);
    }
}

void LogPoint::run() {
    jov::ScopedLock lock(&queueLock);
    const jov::logpoint::BlockQueue* blocks = queue();
    if (!running && blocks != nullptr && !blocks->writersHeld()) startWriterLocked();
}

void LogPoint::startWriterLocked() {
    jov::logpoint::BlockQueue& blocks = *queue();
    running = true;
    // A previous writer has cleared `running` as its last step under the lock,
    // so joining it here doesn't wait for anything it still needs.
    if (blocks.writerToJoin) {
        pthread_join(writerThread, nullptr);
        blocks.writerToJoin = false;
    }
    const int error =
        jov::startNormalThread(&writerThread, threadEntrance, this, jov::ThreadEnd::kJoinable);
    if (error == 0) {
        blocks.writerToJoin = true;
    } else {
        // No writer: stay idle, so that the next logData tries again. The
        // blocks stay queued; should no other come, they are not written.
        running = false;
        JOV_LOGE(jov::logpoint::kTag, jov::logpoint::kWriterStartFailed, strerror(error));
    }
}
