// One frame ready for a resampling kernel, for the tests, the bring-up check
// and the benchmarks (the library never uses it: it allocates). A state with
// every field the kernels read, pointing into history windows of exactly 3L
// samples and output buffers of exactly outFrames * L (10L unless a caller
// needs room past the engine's own), so that the sanitizer builds catch any
// access outside them. A copy owns its buffers and points its state at them.
#ifndef JOV_RESAMPLER_KERNELS_KERNEL_FRAME_H
#define JOV_RESAMPLER_KERNELS_KERNEL_FRAME_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "jov_rate_convert.h"
#include "resampler/engine_formats.h"

namespace jov {
namespace resampler {

// What the output buffers hold where no kernel wrote.
constexpr int16_t kOutputSentinel = 0x5A5A;

struct KernelFrame {
    KernelFrame(int frameLen, int32_t step, int outFrames = kFrameOutFrames)
        : L(frameLen),
          histL(static_cast<size_t>(kHistoryFrames * frameLen)),
          histR(histL.size()),
          outL(static_cast<size_t>(outFrames * frameLen), kOutputSentinel),
          outR(outL.size(), kOutputSentinel) {
        state = rate_convert_state{};
        state.coeffs = interp_filt;
        state.filter_step = step;
        const int32_t taps = tapsForStep(step);
        state.tap_groups = static_cast<int16_t>(taps / kGroupTaps);
        state.tap_rem = static_cast<int16_t>(taps % kGroupTaps);
        state.frame_len = static_cast<int16_t>(frameLen);
        pointAtOwnBuffers(frameLen, frameLen);
    }

    // A frame with the parameters the set-up derives for a rate pair, its
    // base gain as the output gain, at the start of a stream (in_pos and
    // phase 0, the history silent).
    static KernelFrame forPair(int32_t inRate, int32_t outRate, int frameLen,
                               int outFrames = kFrameOutFrames) {
        const ConversionParams p = conversionParamsFor(inRate, outRate);
        KernelFrame f(frameLen, p.filterStep, outFrames);
        f.setAdvance(p.phaseIncInt, p.phaseIncFrac);
        f.state.out_gain = p.baseGain;
        return f;
    }

    KernelFrame(const KernelFrame& other)
        : L(other.L),
          histL(other.histL),
          histR(other.histR),
          outL(other.outL),
          outR(other.outR),
          state(other.state) {
        pointAtOwnBuffers(other.state.cur_left - other.histL.data(),
                          other.state.cur_right - other.histR.data());
    }
    KernelFrame& operator=(const KernelFrame&) = delete;

    void setAdvance(int16_t incInt, int32_t incFrac) {
        state.phase_inc_int = incInt;
        state.phase_inc_frac = incFrac;
    }

    // Places cur at in_pos in the current frame, as the previous frame left it.
    void startAt(int16_t inPos, int32_t phase) {
        state.in_pos = inPos;
        state.phase = phase;
        state.cur_left = histL.data() + L + inPos;
        state.cur_right = histR.data() + L + inPos;
    }

    // The streaming layer's history step before a frame: each window moves
    // left by one frame and `left` and `right` (L samples each) become its
    // newest third.
    void append(const int16_t* left, const int16_t* right) {
        const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(L);
        memmove(histL.data(), histL.data() + L, 2 * frameBytes);
        memmove(histR.data(), histR.data() + L, 2 * frameBytes);
        memcpy(histL.data() + 2 * L, left, frameBytes);
        memcpy(histR.data() + 2 * L, right, frameBytes);
    }

    int L;
    std::vector<int16_t> histL, histR, outL, outR;
    rate_convert_state state;

private:
    void pointAtOwnBuffers(ptrdiff_t curLeftAt, ptrdiff_t curRightAt) {
        state.hist_left = histL.data();
        state.hist_right = histR.data();
        state.dst_left = outL.data();
        state.dst_right = outR.data();
        state.cur_left = histL.data() + curLeftAt;
        state.cur_right = histR.data() + curRightAt;
    }
};

}  // namespace resampler
}  // namespace jov

#endif  // JOV_RESAMPLER_KERNELS_KERNEL_FRAME_H
