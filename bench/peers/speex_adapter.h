// speexdsp's resampler as a Resampler, fed 16-bit interleaved blocks through
// speex_resampler_process_interleaved_int. The functions come in a table, so
// that two builds of it (Debian's library, and the sources built under a
// symbol prefix) can sit in one program; each build's header stays in its
// own source file.
#ifndef JOV_BENCH_PEERS_SPEEX_ADAPTER_H
#define JOV_BENCH_PEERS_SPEEX_ADAPTER_H

#include "peers/resampler.h"

struct SpeexResamplerState_;

namespace jovbench {

// speexdsp's signatures, with its spx_ types spelled out.
struct SpeexApi {
    SpeexResamplerState_* (*init)(unsigned channels, unsigned inRate, unsigned outRate, int quality,
                                  int* err);
    void (*destroy)(SpeexResamplerState_* st);
    int (*processInterleavedInt)(SpeexResamplerState_* st, const int16_t* in, unsigned* inLen,
                                 int16_t* out, unsigned* outLen);
    const char* (*strerror)(int err);
};

class SpeexAdapter : public Resampler {
public:
    SpeexAdapter(const SpeexApi& api, int inRate, int outRate, int channels, int quality)
        : api_(api), channels_(channels) {
        int err = 0;
        st_ = api_.init(static_cast<unsigned>(channels), static_cast<unsigned>(inRate),
                        static_cast<unsigned>(outRate), quality, &err);
        if (st_ == nullptr) failPeer("speexdsp", api_.strerror(err));
    }
    ~SpeexAdapter() override { api_.destroy(st_); }

    int process(const int16_t* in, int inFrames, int16_t* out, int outRoom) override {
        int written = 0;
        while (inFrames > 0) {
            unsigned inLen = static_cast<unsigned>(inFrames);
            unsigned outLen = static_cast<unsigned>(outRoom - written);
            api_.processInterleavedInt(st_, in, &inLen, out + written * channels_, &outLen);
            if (inLen == 0 && outLen == 0) failPeer("speexdsp", "no progress");
            in += inLen * static_cast<unsigned>(channels_);
            inFrames -= static_cast<int>(inLen);
            written += static_cast<int>(outLen);
        }
        return written;
    }

private:
    const SpeexApi& api_;
    SpeexResamplerState_* st_;
    int channels_;
};

}  // namespace jovbench

#endif  // JOV_BENCH_PEERS_SPEEX_ADAPTER_H
