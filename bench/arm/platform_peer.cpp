// The platform's AudioResamplerDyn as a Resampler, driven the way its mixer
// drives it: made by AudioResampler::create for a format and a quality, at
// unity volume, pulling input from a buffer provider and accumulating into a
// cleared buffer of stereo frames (mono input comes out on both channels).
// 16-bit audio goes in and out, so what a caller holding 16-bit audio must
// add is counted with it: for the int16 path, clearing the Q4.27 accumulator
// and narrowing it; for the float path, the conversions to and from float.
//
// Built with clang in ARM state with NEON, like the platform, together with
// the resampler's own sources (bench/arm/CMakeLists.txt).
#include <arm_neon.h>
#include <media/AudioBufferProvider.h>
#include <media/AudioResampler.h>

#include <algorithm>
#include <type_traits>
#include <vector>

#include "arm_peers.h"

namespace jovarm {
namespace {

// The conversions a caller holding 16-bit audio adds around the resampler,
// in NEON as such a caller would write them: Q4.27 narrowed with rounding and
// saturation; float scaled to Q15 (toward zero) and saturated; 16-bit samples
// widened to float. `stride` 2 takes the left of stereo frames.
void narrow(const int32_t* in, int stride, int16_t* out, size_t n) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const int32x4_t v = stride == 1 ? vld1q_s32(in + i) : vld2q_s32(in + 2 * i).val[0];
        vst1_s16(out + i, vqrshrn_n_s32(v, 12));
    }
    for (; i < n; ++i) {
        const int32_t v = (in[i * static_cast<size_t>(stride)] + (1 << 11)) >> 12;
        out[i] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
    }
}

void narrow(const float* in, int stride, int16_t* out, size_t n) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const float32x4_t v = stride == 1 ? vld1q_f32(in + i) : vld2q_f32(in + 2 * i).val[0];
        vst1_s16(out + i, vqmovn_s32(vcvtq_n_s32_f32(v, 15)));
    }
    for (; i < n; ++i) {
        const float v =
            std::clamp(in[i * static_cast<size_t>(stride)] * 32768.0f, -32768.0f, 32767.0f);
        out[i] = static_cast<int16_t>(v);
    }
}

void widen(const int16_t* in, float* out, size_t n) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        vst1q_f32(out + i, vcvtq_n_f32_s32(vmovl_s16(vld1_s16(in + i)), 15));
    }
    for (; i < n; ++i) out[i] = static_cast<float>(in[i]) * (1.0f / 32768.0f);
}

void widen(const int16_t* in, int16_t* out, size_t n) { std::copy(in, in + n, out); }

// Input frames queued for the resampler in a ring, as an audio server's
// providers hold them: the resampler takes what is contiguous and asks again.
template <typename T>
class QueueProvider : public android::AudioBufferProvider {
public:
    // capacity: frames the ring holds.
    QueueProvider(int channels, size_t capacity)
        : channels_(static_cast<size_t>(channels)),
          capacity_(capacity),
          samples_(capacity * channels_) {}

    void append(const int16_t* in, int frames) {
        const size_t n = static_cast<size_t>(frames);
        if (queued_ + n > capacity_) jovbench::failPeer("platform resampler", "queue full");
        const size_t start = (read_ + queued_) % capacity_;
        const size_t first = std::min(n, capacity_ - start);
        widen(in, samples_.data() + start * channels_, first * channels_);
        widen(in + first * channels_, samples_.data(), (n - first) * channels_);
        queued_ += n;
    }

    android::status_t getNextBuffer(Buffer* buffer) override {
        if (queued_ == 0) {
            buffer->raw = nullptr;
            buffer->frameCount = 0;
            return -1;
        }
        buffer->frameCount = std::min({buffer->frameCount, queued_, capacity_ - read_});
        buffer->raw = samples_.data() + read_ * channels_;
        return android::NO_ERROR;
    }

    void releaseBuffer(Buffer* buffer) override {
        read_ = (read_ + buffer->frameCount) % capacity_;
        queued_ -= buffer->frameCount;
        buffer->frameCount = 0;
    }

private:
    size_t channels_;
    size_t capacity_;
    std::vector<T> samples_;
    size_t read_ = 0;    // frames
    size_t queued_ = 0;  // frames
};

// T: float for the float path, int16_t for the int16 path (Q4.27 output).
template <typename T>
class PlatformResampler : public Resampler {
    using Out = std::conditional_t<std::is_same_v<T, float>, float, int32_t>;

public:
    PlatformResampler(int inRate, int outRate, int channels, android::AudioResampler::src_quality q)
        : inRate_(inRate),
          outRate_(outRate),
          channels_(channels),
          // Room for four 10 ms blocks: one queued ahead, one arriving.
          provider_(channels, static_cast<size_t>(inRate / 100 * 4)),
          resampler_(android::AudioResampler::create(
              std::is_same_v<T, float> ? AUDIO_FORMAT_PCM_FLOAT : AUDIO_FORMAT_PCM_16_BIT, channels,
              outRate, q)) {
        resampler_->setSampleRate(inRate);
        resampler_->setVolume(1.0f, 1.0f);
    }

    // The first block only fills the queue: with one block queued ahead, the
    // resampler never finds it empty (which would make it reset its state).
    int process(const int16_t* in, int inFrames, int16_t* out, int outRoom) override {
        provider_.append(in, inFrames);
        if (!primed_) {
            primed_ = true;
            return 0;
        }
        inFrames_ += inFrames;
        const int64_t due = inFrames_ * outRate_ / inRate_ - outFrames_;
        const size_t want = static_cast<size_t>(std::min<int64_t>(due, outRoom));
        if (acc_.size() < want * 2) acc_.resize(want * 2);
        std::fill(acc_.begin(), acc_.begin() + static_cast<std::ptrdiff_t>(want * 2), Out{});
        const size_t got =
            resampler_->resample(reinterpret_cast<int32_t*>(acc_.data()), want, &provider_);
        if (got != want) jovbench::failPeer("platform resampler", "input ran out");
        // Mono input comes out on both channels: keep the left.
        if (channels_ == 2) {
            narrow(acc_.data(), 1, out, got * 2);
        } else {
            narrow(acc_.data(), 2, out, got);
        }
        outFrames_ += static_cast<int64_t>(got);
        return static_cast<int>(got);
    }

private:
    int64_t inRate_;
    int64_t outRate_;
    int channels_;
    QueueProvider<T> provider_;
    std::unique_ptr<android::AudioResampler> resampler_;
    std::vector<Out> acc_;
    bool primed_ = false;
    int64_t inFrames_ = 0;  // after the first block
    int64_t outFrames_ = 0;
};

}  // namespace

std::unique_ptr<Resampler> makePlatformResampler(int inRate, int outRate, int channels,
                                                 int variant) {
    using android::AudioResampler;
    switch (variant) {
        case kPlatformInt16DynLow:
            return std::make_unique<PlatformResampler<int16_t>>(inRate, outRate, channels,
                                                                AudioResampler::DYN_LOW_QUALITY);
        case kPlatformInt16DynMed:
            return std::make_unique<PlatformResampler<int16_t>>(inRate, outRate, channels,
                                                                AudioResampler::DYN_MED_QUALITY);
        case kPlatformFloatDynLow:
            return std::make_unique<PlatformResampler<float>>(inRate, outRate, channels,
                                                              AudioResampler::DYN_LOW_QUALITY);
        default:
            return std::make_unique<PlatformResampler<float>>(inRate, outRate, channels,
                                                              AudioResampler::DYN_MED_QUALITY);
    }
}

}  // namespace jovarm
