// Which conversions the library's AudioFifo performs. The FIFO drops every
// push it can't convert, so the command refuses such a pair up front instead
// of writing an empty file.
#ifndef JOVAUDIO_CONVERT_RATE_LIMITS_H
#define JOVAUDIO_CONVERT_RATE_LIMITS_H

#include <string>

namespace jovconvert {

// Channel counts the FIFO carries: mono or interleaved stereo.
bool channelsSupported(unsigned int channels);

// True when the FIFO converts inRate to outRate: the engine's own rule for
// its 128-sample frames (jov::resampler::conversionSupported), which every
// pair of equal rates within 32 bits signed passes; down-sampling by at most
// about 11.66 : 1, up-sampling by a little less than 10.
bool ratePairSupported(unsigned int inRate, unsigned int outRate);

// The range of output rates ratePairSupported accepts for inRate, for the
// error message: "OUT_MIN to OUT_MAX Hz".
std::string supportedOutputRange(unsigned int inRate);

}  // namespace jovconvert

#endif  // JOVAUDIO_CONVERT_RATE_LIMITS_H
