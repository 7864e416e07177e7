// The engine as a Resampler: rate_convert with the preferred kernel, or with
// a chosen variant, so that one run times every variant the build has inside
// the streaming layer, 10 ms blocks and all.
#include <cassert>
#include <vector>

#include "jov_rate_convert.h"
#include "peers/resampler.h"
#include "resampler/kernels/resample_kernels.h"

namespace jovbench {
namespace {

constexpr int16_t kFrameLen = 128;    // the FIFO's frame length
constexpr int32_t kUnityGain = 2048;  // Q11

// Work buffer and converter as the FIFO sets them up: interleaved stereo.
struct EngineState {
    EngineState(int inRate, int outRate, int channels)
        : buffer(static_cast<size_t>((channels == 2 ? 28 : 14) * kFrameLen)) {
        const int16_t stereo = channels == 2 ? 1 : 0;
        const rate_convert_config config{buffer.data(), inRate, outRate, kFrameLen,
                                         stereo,        stereo, stereo};
        state = rate_convert_state{};
        rate_convert_init(&config, &state);
    }
    std::vector<int16_t> buffer;
    rate_convert_state state;
};

// rate_convert, with the preferred kernel or with a chosen variant (set just
// for the call, so that rows for different variants can alternate).
class EngineResampler : public Resampler {
public:
    EngineResampler(int inRate, int outRate, int channels,
                    const jov::resampler::ResampleKernel* kernel)
        : engine_(inRate, outRate, channels), channels_(channels), kernel_(kernel) {}

    int process(const int16_t* in, int inFrames, int16_t* out, int outRoom) override {
        rate_convert_io io{in, out, in + 1, out + 1, inFrames, outRoom};
        if (channels_ == 1) io.in_right = io.out_right = nullptr;
        if (kernel_ != nullptr) jov::resampler::overridePreferredKernelForTest(kernel_);
        const int written = rate_convert(&io, &engine_.state, kUnityGain);
        if (kernel_ != nullptr) jov::resampler::overridePreferredKernelForTest(nullptr);
        assert(io.in_count == inFrames);
        return written;
    }

private:
    EngineState engine_;
    int channels_;
    const jov::resampler::ResampleKernel* kernel_;
};

}  // namespace

std::unique_ptr<Resampler> makeEngine(int inRate, int outRate, int channels, int) {
    return std::make_unique<EngineResampler>(inRate, outRate, channels, nullptr);
}

std::unique_ptr<Resampler> makeEngineWithKernel(int inRate, int outRate, int channels, int kernel) {
    const jov::resampler::KernelList list = jov::resampler::availableKernels();
    assert(kernel >= 0 && kernel < list.count);
    return std::make_unique<EngineResampler>(inRate, outRate, channels, list.items[kernel]);
}

}  // namespace jovbench
