#include "fifo/conversion_bounds.h"

#include <atomic>

#include "resampler/engine_formats.h"

namespace jov {
namespace fifoconv {
namespace {

constexpr uint64_t kMaxRate = INT32_MAX;

// The last pair found supported, input rate in the high half; 0 (a pair never
// supported) until then. Every push that converts asks for its pair, and
// working the answer out takes float and 64-bit divisions (library calls on
// 32-bit ARM), so the common case is one load. A stale or lost value only
// means the answer is worked out again.
std::atomic<uint64_t> gLastSupportedPair{0};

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
    const uint64_t pair = (uint64_t{inRate} << 32) | outRate;
    if (gLastSupportedPair.load(std::memory_order_relaxed) == pair) return true;
    if (!resampler::conversionSupported(inRate, outRate, kFrameLen)) return false;
    gLastSupportedPair.store(pair, std::memory_order_relaxed);
    return true;
}

uint64_t outputRoomPerChannel(const rate_convert_state& state, unsigned int inRate,
                              unsigned int outRate, uint64_t inputPerChannel) {
    const uint64_t pending = state.out_pending > 0 ? static_cast<uint64_t>(state.out_pending) : 0;
    const uint64_t gathered = state.frame_fill > 0 ? static_cast<uint64_t>(state.frame_fill) : 0;
    const uint64_t frames = (gathered + inputPerChannel) / kFrameLen;
    const uint64_t room = pending + frames * maxOutputPerFrame(inRate, outRate);
    return room > 0 ? room : 1;
}

uint64_t pushRoomPerChannel(unsigned int inRate, unsigned int outRate, uint64_t inputPerChannel) {
    const uint64_t frames = (kFrameLen - 1 + inputPerChannel) / kFrameLen;
    const uint64_t room = frames * maxOutputPerFrame(inRate, outRate);
    return room > 0 ? room : 1;
}

}  // namespace fifoconv
}  // namespace jov
