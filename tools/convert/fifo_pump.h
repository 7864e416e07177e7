// Drives samples through the library's AudioFifo the way an audio HAL does: the
// formats set on the FIFO once, then one push of 10 ms of input after another,
// each followed by a non-blocking read of everything the FIFO then holds.
#ifndef JOVAUDIO_CONVERT_FIFO_PUMP_H
#define JOVAUDIO_CONVERT_FIFO_PUMP_H

#include <signal.h>
#include <stdint.h>

#include <functional>
#include <string>

#include "audio_source.h"

namespace jovconvert {

// Frames in one push: 10 ms at `rate`, rounded down, at least 1.
unsigned int framesPerBlock(unsigned int rate);

struct PumpTotals {
    uint64_t framesIn = 0;    // input frames pushed
    uint64_t samplesIn = 0;   // 16-bit samples pushed
    uint64_t samplesOut = 0;  // 16-bit samples read back
    uint64_t pushes = 0;
    unsigned int blockFrames = 0;
    unsigned int leftInFifo = 0;  // samples still queued after the last read (expected 0)
};

// Receives each read's samples; false stops the pump (the sink has its reason).
using SampleSink = std::function<bool(const short* samples, unsigned int count)>;
// Told the input frames pushed so far after every push.
using ProgressSink = std::function<void(uint64_t framesIn)>;

// Run once the input is through, while the FIFO still lives.
using EndSink = std::function<void()>;

// Pushes all of `source` through a FIFO set to outRate/outChannels, then runs
// atEnd (when set). Stops early, returning false, when the sink refuses, the
// source fails to read (with `error` set), the FIFO can't be made, or *stop
// becomes non-zero.
bool pumpThroughFifo(AudioSource& source, unsigned int outRate, unsigned int outChannels,
                     const SampleSink& sink, const ProgressSink& progress,
                     const volatile sig_atomic_t* stop, PumpTotals& totals, std::string& error,
                     const EndSink& atEnd = EndSink());

}  // namespace jovconvert

#endif  // JOVAUDIO_CONVERT_FIFO_PUMP_H
