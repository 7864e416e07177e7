// The peer libraries as Resamplers, each fed 16-bit samples the way a caller
// holding 16-bit audio would: speexdsp and soxr take int16 directly (and
// convert inside), libsamplerate takes float, so its conversions are part of
// its time.
#include <samplerate.h>

#include <vector>

#include "peers/debian_speex.h"
#include "peers/resampler.h"
#include "peers/soxr_adapter.h"
#include "peers/speex_adapter.h"

namespace jovbench {
namespace {

// Adapts libsamplerate's streaming API to 16-bit blocks. Converter state and scratch buffers live
// as long as the object, so successive process() calls continue one stream.
class SamplerateResampler : public Resampler {
public:
    // The ratio is output over input, so 8000 to 16000 gives 2.0. The division must be done in
    // double, or 44100 to 48000 would truncate to 1.
    SamplerateResampler(int inRate, int outRate, int channels, int converter)
        : channels_(channels), ratio_(static_cast<double>(outRate) / inRate) {
        int err = 0;
        src_ = src_new(converter, channels, &err);
        if (src_ == nullptr) failPeer("libsamplerate", src_strerror(err));
    }
    ~SamplerateResampler() override { src_delete(src_); }

    int process(const int16_t* in, int inFrames, int16_t* out, int outRoom) override {
        const size_t inSamples = static_cast<size_t>(inFrames * channels_);
        const size_t outSamples = static_cast<size_t>(outRoom * channels_);
        // The buffers only grow, so once the largest block has been seen, later calls allocate
        // nothing inside a timed run.
        if (inF_.size() < inSamples) inF_.resize(inSamples);
        if (outF_.size() < outSamples) outF_.resize(outSamples);
        src_short_to_float_array(in, inF_.data(), static_cast<int>(inSamples));
        // Zeroing leaves end_of_input at 0: more blocks will follow, so the converter may hold
        // back frames until a later call.
        SRC_DATA data{};
        data.data_in = inF_.data();
        data.input_frames = inFrames;
        data.src_ratio = ratio_;
        long written = 0;
        while (data.input_frames > 0) {
            // Counts are in frames but pointers step in samples: after 50 stereo frames with
            // outRoom 2208, the next pass writes at float 100 with room for 2158 frames.
            data.data_out = outF_.data() + written * channels_;
            data.output_frames = outRoom - written;
            const int err = src_process(src_, &data);
            if (err != 0) failPeer("libsamplerate", src_strerror(err));
            // Without this check, a pass that neither reads nor writes would repeat forever.
            if (data.input_frames_used == 0 && data.output_frames_gen == 0) {
                failPeer("libsamplerate", "no progress");
            }
            data.data_in += data.input_frames_used * channels_;
            data.input_frames -= data.input_frames_used;
            written += data.output_frames_gen;
        }
        src_float_to_short_array(outF_.data(), out, static_cast<int>(written * channels_));
        return static_cast<int>(written);
    }

private:
    SRC_STATE* src_;
    int channels_;
    double ratio_;
    std::vector<float> inF_, outF_;
};

std::unique_ptr<Resampler> makeSpeex(int inRate, int outRate, int channels, int quality) {
    // SpeexAdapter keeps a reference to the function table, so kDebianSpeex must outlive every
    // resampler made here.
    return std::make_unique<SpeexAdapter>(kDebianSpeex, inRate, outRate, channels, quality);
}
std::unique_ptr<Resampler> makeSoxr(int inRate, int outRate, int channels, int recipe) {
    return std::make_unique<SoxrAdapter>(inRate, outRate, channels, recipe);
}
std::unique_ptr<Resampler> makeSamplerate(int inRate, int outRate, int channels, int converter) {
    return std::make_unique<SamplerateResampler>(inRate, outRate, channels, converter);
}

}  // namespace

// Config::create passes the last field to the factory beside it. All are plain ints, so the
// compiler won't catch a soxr recipe paired with makeSpeex.
std::vector<Config> peerConfigs() {
    std::vector<Config> configs;
    configs.push_back({"speexdsp/q0", makeSpeex, 0});
    configs.push_back({"speexdsp/q3", makeSpeex, 3});
    configs.push_back({"soxr/quick", makeSoxr, SOXR_QQ});
    configs.push_back({"soxr/low", makeSoxr, SOXR_LQ});
    configs.push_back({"samplerate/sinc_fastest", makeSamplerate, SRC_SINC_FASTEST});
    configs.push_back({"samplerate/linear", makeSamplerate, SRC_LINEAR});
    return configs;
}

}  // namespace jovbench
