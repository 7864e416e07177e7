// Helpers for the FIFO tests: a peer that reads the FIFO's private state under
// its lock, and a waiter harness built on the wait deadline.
#ifndef JOV_TESTS_FIFO_FIFO_TEST_SUPPORT_H
#define JOV_TESTS_FIFO_FIFO_TEST_SUPPORT_H

#include <stddef.h>
#include <time.h>

#include <vector>

#include "jov_audio_fifo.h"

class AudioFifoTestPeer {
public:
    struct Field {
        const char* name;
        size_t offset;  // bytes from the start of the object
        size_t size;
    };
    // Every field of the object, in declaration order.
    static std::vector<Field> fields(const AudioFifo& fifo);

    static unsigned int highWaterMark(AudioFifo& fifo);
    static unsigned int scratchCapacity(AudioFifo& fifo);
    static bool hasSrcBuffer(AudioFifo& fifo);
    static bool hasScratchBuffer(AudioFifo& fifo);
    // The drained chunks the FIFO keeps, and their room in samples.
    static size_t pooledChunks(AudioFifo& fifo);
    static size_t pooledSamples(AudioFifo& fifo);
    // The deadline of the wait in progress (or of the last one); zero before
    // the first wait.
    static timespec waitDeadline(AudioFifo& fifo);
    // The exported steps, called under the lock as the FIFO calls them.
    // newWaitDeadline checks that getWaitAbortTime returns the stored deadline.
    static timespec newWaitDeadline(AudioFifo& fifo);
    static unsigned int inputScratchSampleSize(AudioFifo& fifo, unsigned int count);
    static void pushInternal(AudioFifo& fifo, short* samples, unsigned int count);
    static void downsample(AudioFifo& fifo, short* samples, unsigned int& count);
};

namespace fifotest {

// Waits (polling, up to `limitMs`) until the FIFO's wait deadline differs from
// `previous`. The deadline is set under the lock right before a timed wait,
// and the wait releases the lock atomically, so once a new deadline is seen a
// thread is waiting. Returns the new deadline, or `previous` on time-out.
timespec awaitNewDeadline(AudioFifo& fifo, const timespec& previous, int limitMs);

bool sameTime(const timespec& a, const timespec& b);

// Every sample currently available, read in one go.
std::vector<short> drain(AudioFifo& fifo);

}  // namespace fifotest

#endif  // JOV_TESTS_FIFO_FIFO_TEST_SUPPORT_H
