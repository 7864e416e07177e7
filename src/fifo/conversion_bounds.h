// How the FIFO drives the rate converter: its fixed parameters, the ratios it
// can convert safely, and the output room that lets one call take a whole push.
// Internal.
#ifndef JOV_FIFO_CONVERSION_BOUNDS_H
#define JOV_FIFO_CONVERSION_BOUNDS_H

#include <stdint.h>

#include "jov_rate_convert.h"
#include "resampler/engine_formats.h"

namespace jov {
namespace fifoconv {

// Samples per channel per converter frame.
constexpr int kFrameLen = 128;
// Work buffer for two channels at kFrameLen, allocated whatever the channel
// counts.
constexpr unsigned int kWorkBufferSamples = resampler::kWorkBufferFramesStereo * kFrameLen;
// Q11 gain of every conversion: 1626 / 2048, about -2 dB.
constexpr int32_t kGain = 1626;

// True when the converter can be set up with these rates: both positive and
// within 32 bits signed.
bool ratesValid(unsigned int inRate, unsigned int outRate);

// True when the engine converts inRate to outRate with frames of kFrameLen
// (resampler::conversionSupported): down-sampling by at most about 11.66 : 1,
// up-sampling by a little less than 10. Remembers the last pair it found
// supported, for any thread.
bool ratioSupported(unsigned int inRate, unsigned int outRate);

// Output room per channel for which one rate_convert call on `state` takes all
// `inputPerChannel` samples and delivers everything it converts: the output it
// still holds plus, for every frame the input completes, the most one frame can
// yield. Never less than 1, since a call with no room takes no input. The rates
// must satisfy ratioSupported.
uint64_t outputRoomPerChannel(const rate_convert_state& state, unsigned int inRate,
                              unsigned int outRate, uint64_t inputPerChannel);

// The most outputRoomPerChannel asks for a push of `inputPerChannel` samples
// in any state a push leaves the converter in (a partial frame of up to
// kFrameLen - 1 samples, no output pending: every push gets room for all it
// yields). A scratch buffer of this room needs no growing for pushes of that
// size, whichever phase the frames meet them in.
uint64_t pushRoomPerChannel(unsigned int inRate, unsigned int outRate, uint64_t inputPerChannel);

}  // namespace fifoconv
}  // namespace jov

#endif  // JOV_FIFO_CONVERSION_BOUNDS_H
