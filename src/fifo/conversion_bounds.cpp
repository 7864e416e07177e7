#include "fifo/conversion_bounds.h"

#include "resampler/engine_formats.h"

namespace jov {
namespace fifoconv {
namespace {

constexpr uint64_t kMaxRate = INT32_MAX;

// A frame of L input samples yields the outputs whose positions, advancing by
// the engine's quantised step from where the previous frame left off, fall
// within it: at most ceil(L / step). That step can be a hair shorter than
// in/out, so floor(L * out / in) + 2 bounds the count.
uint64_t maxOutputPerFrame(uint64_t inRate, uint64_t outRate) {
    return (kFrameLen * outRate) / inRate + 2;
}

}  // namespace

bool ratesValid(unsigned int inRate, unsigned int outRate) {
    return inRate > 0 && outRate > 0 && inRate <= kMaxRate && outRate <= kMaxRate;
}

bool ratioSupported(unsigned int inRate, unsigned int outRate) {
    return resampler::conversionSupported(inRate, outRate, kFrameLen);
}

uint64_t outputRoomPerChannel(const rate_convert_state& state, unsigned int inRate,
                              unsigned int outRate, uint64_t inputPerChannel) {
    const uint64_t pending = state.out_pending > 0 ? static_cast<uint64_t>(state.out_pending) : 0;
    const uint64_t gathered = state.frame_fill > 0 ? static_cast<uint64_t>(state.frame_fill) : 0;
    const uint64_t frames = (gathered + inputPerChannel) / kFrameLen;
    const uint64_t room = pending + frames * maxOutputPerFrame(inRate, outRate);
    return room > 0 ? room : 1;
}

}  // namespace fifoconv
}  // namespace jov
