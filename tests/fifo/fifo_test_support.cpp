/*
 * Gives the tests a view into a live FIFO. The peer's methods that read a value or run an internal
 * step hold the FIFO's own lock until they return, so they can be used while other threads push
 * and read. awaitNewDeadline polls through the peer and takes the lock afresh for each look, while
 * drain goes through the public calls alone.
 */
#include "fifo/fifo_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/scoped_lock.h"
#include "fifo/chunk_pool.h"

namespace {

// The offset is the distance in bytes between two addresses, so `field` must be a reference to a
// member of this very `fifo`; a copy would give a meaningless number.
template <typename T>
AudioFifoTestPeer::Field fieldOf(const AudioFifo& fifo, const char* name, const T& field) {
    const char* base = reinterpret_cast<const char*>(&fifo);
    const char* at = reinterpret_cast<const char*>(&field);
    return AudioFifoTestPeer::Field{name, static_cast<size_t>(at - base), sizeof(T)};
}

}  // namespace

// Only addresses and sizes are taken: no guarded value is read.
std::vector<AudioFifoTestPeer::Field> AudioFifoTestPeer::fields(const AudioFifo& fifo)
    JOV_NO_THREAD_SAFETY_ANALYSIS {
    return {fieldOf(fifo, "inputRate", fifo.inputRate),
            fieldOf(fifo, "inputChannels", fifo.inputChannels),
            fieldOf(fifo, "outputRate", fifo.outputRate),
            fieldOf(fifo, "outputChannels", fifo.outputChannels),
            fieldOf(fifo, "scratchCapacity", fifo.scratchCapacity),
            fieldOf(fifo, "highWaterMark", fifo.highWaterMark),
            fieldOf(fifo, "srcBuffer", fifo.srcBuffer),
            fieldOf(fifo, "scratchBuffer", fifo.scratchBuffer),
            fieldOf(fifo, "srcState", fifo.srcState),
            fieldOf(fifo, "srcConfig", fifo.srcConfig),
            fieldOf(fifo, "srcIo", fifo.srcIo),
            fieldOf(fifo, "waitAbortTime", fifo.waitAbortTime),
            fieldOf(fifo, "lock", fifo.lock),
            fieldOf(fifo, "spaceCond", fifo.spaceCond),
            fieldOf(fifo, "dataCond", fifo.dataCond),
            fieldOf(fifo, "chunks", fifo.chunks)};
}

unsigned int AudioFifoTestPeer::highWaterMark(AudioFifo& fifo) {
    jov::ScopedLock held(&fifo.lock);
    return fifo.highWaterMark;
}

unsigned int AudioFifoTestPeer::scratchCapacity(AudioFifo& fifo) {
    jov::ScopedLock held(&fifo.lock);
    return fifo.scratchCapacity;
}

bool AudioFifoTestPeer::hasSrcBuffer(AudioFifo& fifo) {
    jov::ScopedLock held(&fifo.lock);
    // Only the yes or no leaves the lock, not the pointer, which another thread could make stale.
    return fifo.srcBuffer != nullptr;
}

bool AudioFifoTestPeer::hasScratchBuffer(AudioFifo& fifo) {
    jov::ScopedLock held(&fifo.lock);
    return fifo.scratchBuffer != nullptr;
}

size_t AudioFifoTestPeer::pooledChunks(AudioFifo& fifo) {
    jov::ScopedLock held(&fifo.lock);
    return jov::fifo::pooledChunks(fifo.chunks);
}

size_t AudioFifoTestPeer::pooledSamples(AudioFifo& fifo) {
    jov::ScopedLock held(&fifo.lock);
    return jov::fifo::pooledSamples(fifo.chunks);
}

timespec AudioFifoTestPeer::waitDeadline(AudioFifo& fifo) {
    jov::ScopedLock held(&fifo.lock);
    return fifo.waitAbortTime;
}

timespec AudioFifoTestPeer::newWaitDeadline(AudioFifo& fifo) {
    jov::ScopedLock held(&fifo.lock);
    const timespec* deadline = fifo.getWaitAbortTime();
    // EXPECT rather than ASSERT, which can't be used in a function that returns a value. The
    // deadline is copied out while the lock is still held.
    EXPECT_EQ(deadline, &fifo.waitAbortTime);
    return *deadline;
}

unsigned int AudioFifoTestPeer::inputScratchSampleSize(AudioFifo& fifo, unsigned int count) {
    jov::ScopedLock held(&fifo.lock);
    return fifo.getInputScratchSampleSize(count);
}

void AudioFifoTestPeer::pushInternal(AudioFifo& fifo, short* samples, unsigned int count) {
    jov::ScopedLock held(&fifo.lock);
    fifo.pushInternal(samples, count);
}

// `count` is passed on by reference, so the caller sees any change the step makes to it.
void AudioFifoTestPeer::downsample(AudioFifo& fifo, short* samples, unsigned int& count) {
    jov::ScopedLock held(&fifo.lock);
    fifo.downsample(samples, count);
}

namespace fifotest {

// Compared field by field, as timespec has no == and may contain padding.
bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Take `previous` before the waiter starts: if it already holds the new deadline, no change is
// seen and the call runs to its time-out. A limit of 0 returns `previous` without looking.
timespec awaitNewDeadline(AudioFifo& fifo, const timespec& previous, int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
        const timespec now = AudioFifoTestPeer::waitDeadline(fifo);
        if (!sameTime(now, previous)) return now;
        // Sleeps with the lock released, so the thread being watched can take it and set its
        // deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return previous;
}

std::vector<short> drain(AudioFifo& fifo) {
    // Size and read lock separately, so samples pushed in between may stay queued. If read returns
    // fewer than asked, say 400 of 480, the resize cuts off the unused tail; an empty FIFO gives
    // an empty vector.
    std::vector<short> out(fifo.size());
    out.resize(fifo.read(out.data(), static_cast<unsigned int>(out.size())));
    return out;
}

}  // namespace fifotest
