// One frame ready for a resampling kernel: a state with the fields the
// kernels read, pointing into history windows of exactly 3L samples and
// output buffers of exactly outFrames * L (10L unless a test needs room past
// the engine's own), so that the sanitizer builds catch any access outside
// them. A copy owns its buffers and points its state at them.
#ifndef JOV_TESTS_RESAMPLER_KERNEL_FRAME_H
#define JOV_TESTS_RESAMPLER_KERNEL_FRAME_H

#include <cstdint>
#include <vector>

#include "jov_rate_convert.h"
#include "resampler/engine_formats.h"

namespace jovtest {

// What the output buffers hold where no kernel wrote.
constexpr int16_t kOutputSentinel = 0x5A5A;

struct KernelFrame {
    KernelFrame(int frameLen, int32_t step, int outFrames = jov::resampler::kFrameOutFrames)
        : L(frameLen),
          histL(static_cast<size_t>(jov::resampler::kHistoryFrames * frameLen)),
          histR(histL.size()),
          outL(static_cast<size_t>(outFrames * frameLen), kOutputSentinel),
          outR(outL.size(), kOutputSentinel) {
        state = rate_convert_state{};
        state.coeffs = interp_filt;
        state.filter_step = step;
        const int32_t taps = jov::resampler::tapsForStep(step);
        state.tap_groups = static_cast<int16_t>(taps / jov::resampler::kGroupTaps);
        state.tap_rem = static_cast<int16_t>(taps % jov::resampler::kGroupTaps);
        state.frame_len = static_cast<int16_t>(frameLen);
        pointAtOwnBuffers(frameLen, frameLen);
    }

    // A frame with the parameters the set-up derives for a rate pair, its
    // base gain as the output gain.
    static KernelFrame forPair(int32_t inRate, int32_t outRate, int frameLen,
                               int outFrames = jov::resampler::kFrameOutFrames) {
        const jov::resampler::ConversionParams p =
            jov::resampler::conversionParamsFor(inRate, outRate);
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

}  // namespace jovtest

#endif  // JOV_TESTS_RESAMPLER_KERNEL_FRAME_H
