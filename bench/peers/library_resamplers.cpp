// The peer libraries as Resamplers, each fed 16-bit samples the way a caller
// holding 16-bit audio would: speexdsp and soxr take int16 directly (and
// convert inside), libsamplerate takes float, so its conversions are part of
// its time.
#include <samplerate.h>
#include <soxr.h>
#include <speex/speex_resampler.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "peers/resampler.h"

namespace jovbench {
namespace {

// Prints the library and the reason, then aborts, so a peer that fails yields no result at all.
// Being noreturn, it lets callers carry on after a check as if the handle were valid.
[[noreturn]] void fail(const char* library, const char* what) {
    std::fprintf(stderr, "%s: %s\n", library, what);
    std::abort();
}

// Owns the raw library state from constructor to destructor. A copy would destroy that state
// twice, so instances are made in place by makeSpeex and handed around by unique_ptr.
class SpeexResampler : public Resampler {
public:
    SpeexResampler(int inRate, int outRate, int channels, int quality) : channels_(channels) {
        int err = 0;
        st_ = speex_resampler_init(static_cast<spx_uint32_t>(channels),
                                   static_cast<spx_uint32_t>(inRate),
                                   static_cast<spx_uint32_t>(outRate), quality, &err);
        if (st_ == nullptr) fail("speexdsp", speex_resampler_strerror(err));
    }
    ~SpeexResampler() override { speex_resampler_destroy(st_); }

    int process(const int16_t* in, int inFrames, int16_t* out, int outRoom) override {
        int written = 0;
        while (inFrames > 0) {
            // Both lengths go in as what is available and come back as what was consumed and
            // produced, counted in frames per channel. If 300 of 480 stereo frames are taken, the
            // input pointer moves 600 samples and 180 frames remain for the next pass.
            spx_uint32_t inLen = static_cast<spx_uint32_t>(inFrames);
            spx_uint32_t outLen = static_cast<spx_uint32_t>(outRoom - written);
            speex_resampler_process_interleaved_int(st_, in, &inLen, out + written * channels_,
                                                    &outLen);
            // A pass that neither consumes nor produces would repeat forever, for instance once
            // outRoom is used up with input left over.
            if (inLen == 0 && outLen == 0) fail("speexdsp", "no progress");
            in += inLen * static_cast<spx_uint32_t>(channels_);
            inFrames -= static_cast<int>(inLen);
            written += static_cast<int>(outLen);
        }
        return written;
    }

private:
    SpeexResamplerState* st_;
    int channels_;
};

class SoxrResampler : public Resampler {
public:
    SoxrResampler(int inRate, int outRate, int channels, int recipe) : channels_(channels) {
        // No dither on the 16-bit output: the other configurations round, and
        // dither would be counted as noise against soxr.
        soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        io.flags |= SOXR_NO_DITHER;
        const soxr_quality_spec_t quality =
            soxr_quality_spec(static_cast<unsigned long>(recipe), 0);
        // One thread, so that soxr's time compares with single-threaded processing.
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr_error_t err = nullptr;
        soxr_ = soxr_create(inRate, outRate, static_cast<unsigned>(channels), &err, &io, &quality,
                            &runtime);
        if (soxr_ == nullptr || err != nullptr) fail("soxr", soxr_strerror(err));
    }
    ~SoxrResampler() override { soxr_delete(soxr_); }

    int process(const int16_t* in, int inFrames, int16_t* out, int outRoom) override {
        int written = 0;
        // Stops once the block is consumed and never passes a null input, which soxr would take as
        // the end of the stream. Samples still held in the filter come out with later blocks.
        while (inFrames > 0) {
            size_t used = 0;
            size_t done = 0;
            const soxr_error_t err = soxr_process(soxr_, in, static_cast<size_t>(inFrames), &used,
                                                  out + written * channels_,
                                                  static_cast<size_t>(outRoom - written), &done);
            if (err != nullptr) fail("soxr", soxr_strerror(err));
            if (used == 0 && done == 0) fail("soxr", "no progress");
            in += used * static_cast<size_t>(channels_);
            inFrames -= static_cast<int>(used);
            written += static_cast<int>(done);
        }
        return written;
    }

private:
    soxr_t soxr_;
    int channels_;
};

// Converts through two float scratch buffers around src_process, and keeps the converter's history
// in src_ from one block to the next.
class SamplerateResampler : public Resampler {
public:
    // The library wants output rate over input rate: 16000 to 48000 gives 3.0. The cast keeps the
    // division from truncating 48000 to 16000 to zero.
    SamplerateResampler(int inRate, int outRate, int channels, int converter)
        : channels_(channels), ratio_(static_cast<double>(outRate) / inRate) {
        int err = 0;
        src_ = src_new(converter, channels, &err);
        if (src_ == nullptr) fail("libsamplerate", src_strerror(err));
    }
    ~SamplerateResampler() override { src_delete(src_); }

    int process(const int16_t* in, int inFrames, int16_t* out, int outRoom) override {
        const size_t inSamples = static_cast<size_t>(inFrames * channels_);
        const size_t outSamples = static_cast<size_t>(outRoom * channels_);
        // The buffers only grow, so repeated blocks of one size allocate on the first call alone.
        // A block of 480 stereo frames needs 960 floats.
        if (inF_.size() < inSamples) inF_.resize(inSamples);
        if (outF_.size() < outSamples) outF_.resize(outSamples);
        src_short_to_float_array(in, inF_.data(), static_cast<int>(inSamples));
        // Zeroing leaves end_of_input at 0, so each block continues the stream instead of flushing
        // it.
        SRC_DATA data{};
        data.data_in = inF_.data();
        data.input_frames = inFrames;
        data.src_ratio = ratio_;
        long written = 0;
        while (data.input_frames > 0) {
            // Each pass appends after the frames already written, and the room shrinks by the same
            // count.
            data.data_out = outF_.data() + written * channels_;
            data.output_frames = outRoom - written;
            const int err = src_process(src_, &data);
            if (err != 0) fail("libsamplerate", src_strerror(err));
            if (data.input_frames_used == 0 && data.output_frames_gen == 0) {
                fail("libsamplerate", "no progress");
            }
            data.data_in += data.input_frames_used * channels_;
            data.input_frames -= data.input_frames_used;
            written += data.output_frames_gen;
        }
        // Runs once after the loop, over the produced samples only; values beyond the 16-bit range
        // are clipped.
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
    return std::make_unique<SpeexResampler>(inRate, outRate, channels, quality);
}
std::unique_ptr<Resampler> makeSoxr(int inRate, int outRate, int channels, int recipe) {
    return std::make_unique<SoxrResampler>(inRate, outRate, channels, recipe);
}
std::unique_ptr<Resampler> makeSamplerate(int inRate, int outRate, int channels, int converter) {
    return std::make_unique<SamplerateResampler>(inRate, outRate, channels, converter);
}

}  // namespace

// Each entry pairs a factory with its setting and builds nothing yet. Calling create(48000, 16000,
// 1) on the q3 entry runs makeSpeex(48000, 16000, 1, 3), and every such call returns a fresh
// resampler with no history from earlier runs.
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
