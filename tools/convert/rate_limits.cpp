#include "rate_limits.h"

#include <stdint.h>

namespace jovconvert {
namespace {

// The FIFO's converter parameters and the engine's limits
// (jov_rate_convert.h): frame length 128, at most 128 taps per side, a
// 10-frame output buffer per channel.
constexpr uint64_t kFrameLen = 128;
constexpr uint64_t kFrameOutputCapacity = 10 * kFrameLen;
constexpr uint64_t kMaxDownRatio = 11;
constexpr uint64_t kMaxRate = INT32_MAX;

// A frame yields at most floor(L * out / in) + 2 outputs: the engine's
// quantised step can be a hair shorter than in / out.
uint64_t maxOutputPerFrame(uint64_t inRate, uint64_t outRate) {
    return kFrameLen * outRate / inRate + 2;
}

}  // namespace

bool channelsSupported(unsigned int channels) { return channels == 1 || channels == 2; }

bool ratePairSupported(unsigned int inRate, unsigned int outRate) {
    if (inRate == 0 || outRate == 0 || inRate > kMaxRate || outRate > kMaxRate) return false;
    if (inRate == outRate) return true;
    if (inRate > kMaxDownRatio * outRate) return false;
    return maxOutputPerFrame(inRate, outRate) <= kFrameOutputCapacity;
}

std::string supportedOutputRange(unsigned int inRate) {
    if (inRate == 0 || inRate > kMaxRate) return "none";
    const uint64_t lowest = (inRate + kMaxDownRatio - 1) / kMaxDownRatio;
    // Largest out with floor(L * out / in) <= capacity - 2, that is
    // L * out < (capacity - 1) * in.
    uint64_t highest = ((kFrameOutputCapacity - 1) * inRate - 1) / kFrameLen;
    if (highest > kMaxRate) highest = kMaxRate;
    return std::to_string(lowest) + " to " + std::to_string(highest) + " Hz";
}

}  // namespace jovconvert
