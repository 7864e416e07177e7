#include "rate_limits.h"

#include <stdint.h>

#include "fifo/conversion_bounds.h"
#include "resampler/engine_formats.h"

namespace jovconvert {
namespace {

// The FIFO converts exactly the pairs the engine takes with its frames.
bool fifoConverts(int64_t inRate, int64_t outRate) {
    return jov::resampler::conversionSupported(inRate, outRate, jov::fifoconv::kFrameLen);
}

}  // namespace

bool channelsSupported(unsigned int channels) { return channels == 1 || channels == 2; }

bool ratePairSupported(unsigned int inRate, unsigned int outRate) {
    return fifoConverts(inRate, outRate);
}

std::string supportedOutputRange(unsigned int inRate) {
    if (!fifoConverts(inRate, inRate)) return "none";
    // The output rates the engine takes from one input rate form one range
    // around it: the filter step grows with the output rate up to the input
    // rate, and a frame's output count with it beyond.
    int64_t lo = 1, hi = inRate;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (fifoConverts(inRate, mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    const int64_t lowest = lo;
    lo = inRate;
    hi = INT32_MAX;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo + 1) / 2;
        if (fifoConverts(inRate, mid)) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return std::to_string(lowest) + " to " + std::to_string(lo) + " Hz";
}

}  // namespace jovconvert
