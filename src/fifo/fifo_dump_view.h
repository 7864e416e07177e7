// The FIFO's fields its dump shows, read by a friend of AudioFifo only while
// the FIFO's lock is free at once. Internal.
#ifndef JOV_FIFO_FIFO_DUMP_VIEW_H
#define JOV_FIFO_FIFO_DUMP_VIEW_H

#include <pthread.h>

#include "jov_audio_fifo.h"

// Reads a FIFO's fields for its dump; a friend of AudioFifo.
struct AudioFifoDumpView {
    struct State {
        unsigned int inputRate, inputChannels, outputRate, outputChannels;
        unsigned int queuedSamples, chunks, highWaterMark;
        bool converterSet;
    };

    // The state, when the FIFO's lock was free at once.
    static bool tryRead(AudioFifo& fifo, State* state) JOV_NO_THREAD_SAFETY_ANALYSIS {
        if (pthread_mutex_trylock(&fifo.lock) != 0) return false;
        state->inputRate = fifo.inputRate;
        state->inputChannels = fifo.inputChannels;
        state->outputRate = fifo.outputRate;
        state->outputChannels = fifo.outputChannels;
        state->queuedSamples = fifo.sizeLocked();
        state->chunks = static_cast<unsigned int>(fifo.chunks.size());
        state->highWaterMark = fifo.highWaterMark;
        state->converterSet = fifo.srcBuffer != nullptr;
        pthread_mutex_unlock(&fifo.lock);
        return true;
    }

    // The FIFO's lock, for a test that holds it while a dump runs.
    static jov_mutex_t* lockForTest(AudioFifo& fifo) { return &fifo.lock; }
};

#endif  // JOV_FIFO_FIFO_DUMP_VIEW_H
