// The engine as a Resampler: through rate_convert, and through the same
// streaming steps with a chosen kernel variant. rate_convert always runs the
// preferred kernel; the second form is what lets one run time every variant
// the build has inside the streaming layer, 10 ms blocks and all.
#include <cassert>
#include <vector>

#include "jov_rate_convert.h"
#include "peers/resampler.h"
#include "resampler/coeff_bank.h"
#include "resampler/resample_kernels.h"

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

class EngineResampler : public Resampler {
public:
    EngineResampler(int inRate, int outRate, int channels)
        : engine_(inRate, outRate, channels), channels_(channels) {}

    int process(const int16_t* in, int inFrames, int16_t* out, int outRoom) override {
        rate_convert_io io{in, out, in + 1, out + 1, inFrames, outRoom};
        if (channels_ == 1) io.in_right = io.out_right = nullptr;
        const int written = rate_convert(&io, &engine_.state, kUnityGain);
        assert(io.in_count == inFrames);
        return written;
    }

private:
    EngineState engine_;
    int channels_;
};

// rate_convert and rate_conv step by step, with kernel_ where they call
// resample_mono / resample_stereo. Output room is never short here, so the
// pending-output bookkeeping reduces to copying each frame's output out.
class EngineKernelResampler : public Resampler {
public:
    EngineKernelResampler(int inRate, int outRate, int channels,
                          const jov::resampler::ResampleKernel* kernel)
        : engine_(inRate, outRate, channels), channels_(channels), kernel_(kernel) {}

    int process(const int16_t* in, int inFrames, int16_t* out, int outRoom) override {
        rate_convert_state& st = engine_.state;
        const int interleaved = channels_ == 2 ? 1 : 0;
        int written = 0;
        int taken = 0;
        while (taken < inFrames) {
            const int room = kFrameLen - fill_;
            const int n = inFrames - taken < room ? inFrames - taken : room;
            const int16_t* src = in + taken * channels_;
            src_copy_interleaved(src, st.frame_in_left + fill_, static_cast<uint32_t>(n),
                                 interleaved, 0);
            if (channels_ == 2) {
                src_copy_interleaved(src + 1, st.frame_in_right + fill_, static_cast<uint32_t>(n),
                                     1, 0);
            }
            taken += n;
            fill_ += n;
            if (fill_ < kFrameLen) break;
            fill_ = 0;
            const int produced = convertFrame();
            assert(written + produced <= outRoom);
            (void)outRoom;
            int16_t* dst = out + written * channels_;
            src_copy_interleaved(st.frame_out_left, dst, static_cast<uint32_t>(produced), 0,
                                 static_cast<int16_t>(interleaved));
            if (channels_ == 2) {
                src_copy_interleaved(st.frame_out_right, dst + 1, static_cast<uint32_t>(produced),
                                     0, 1);
            }
            written += produced;
        }
        return written;
    }

private:
    int convertFrame() {
        rate_convert_state& st = engine_.state;
        rate_conv_params params{};
        params.in_left = st.frame_in_left;
        params.out_left = st.frame_out_left;
        params.hist_left = st.hist_left;
        params.in_right = st.frame_in_right;
        params.out_right = st.frame_out_right;
        params.hist_right = st.hist_right;
        params.in_rate = st.in_rate;
        params.out_rate = st.out_rate;
        params.frame_len = kFrameLen;
        params.stereo = st.stereo;
        if (first_) {
            // The priming frame calls no kernel.
            first_ = false;
            params.first = 1;
            return rate_conv(&params, &st, kUnityGain);
        }
        const int32_t L = kFrameLen;
        st.src_left = params.in_left;
        st.src_right = params.in_right;
        st.dst_left = params.out_left;
        st.dst_right = params.out_right;
        st.out_gain = static_cast<int16_t>((static_cast<int32_t>(st.base_gain) * kUnityGain) >> 11);
        src_copy(st.hist_left + L, st.hist_left, 2 * L);
        src_copy(st.src_left, st.hist_left + 2 * L, L);
        const jov::resampler::CoeffBank* bank =
            kernel_->usesBank ? jov::resampler::coeffBankFor(st.filter_step) : nullptr;
        if (channels_ == 2) {
            src_copy(st.hist_right + L, st.hist_right, 2 * L);
            src_copy(st.src_right, st.hist_right + 2 * L, L);
            return kernel_->stereo(&st, bank);
        }
        return kernel_->mono(&st, bank);
    }

    EngineState engine_;
    int channels_;
    const jov::resampler::ResampleKernel* kernel_;
    int fill_ = 0;
    bool first_ = true;
};

}  // namespace

std::unique_ptr<Resampler> makeEngine(int inRate, int outRate, int channels, int) {
    return std::make_unique<EngineResampler>(inRate, outRate, channels);
}

std::unique_ptr<Resampler> makeEngineWithKernel(int inRate, int outRate, int channels, int kernel) {
    const jov::resampler::KernelList list = jov::resampler::availableKernels();
    assert(kernel >= 0 && kernel < list.count);
    return std::make_unique<EngineKernelResampler>(inRate, outRate, channels, list.items[kernel]);
}

}  // namespace jovbench
