// soxr as a Resampler: 16-bit interleaved in and out, one thread, no dither
// on the 16-bit output (the other configurations round, and dither would be
// counted as noise against soxr).
#ifndef JOV_BENCH_PEERS_SOXR_ADAPTER_H
#define JOV_BENCH_PEERS_SOXR_ADAPTER_H

#include <soxr.h>

#include "peers/resampler.h"

namespace jovbench {

class SoxrAdapter : public Resampler {
public:
    // recipe: SOXR_QQ, SOXR_LQ, SOXR_MQ, ...
    SoxrAdapter(int inRate, int outRate, int channels, int recipe) : channels_(channels) {
        soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        io.flags |= SOXR_NO_DITHER;
        const soxr_quality_spec_t quality =
            soxr_quality_spec(static_cast<unsigned long>(recipe), 0);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr_error_t err = nullptr;
        soxr_ = soxr_create(inRate, outRate, static_cast<unsigned>(channels), &err, &io, &quality,
                            &runtime);
        if (soxr_ == nullptr || err != nullptr) failPeer("soxr", soxr_strerror(err));
    }
    ~SoxrAdapter() override { soxr_delete(soxr_); }

    // The name of the DSP engine soxr chose ("cr32s" is its SIMD one).
    const char* engine() const { return soxr_engine(soxr_); }

    int process(const int16_t* in, int inFrames, int16_t* out, int outRoom) override {
        int written = 0;
        while (inFrames > 0) {
            size_t used = 0;
            size_t done = 0;
            const soxr_error_t err = soxr_process(soxr_, in, static_cast<size_t>(inFrames), &used,
                                                  out + written * channels_,
                                                  static_cast<size_t>(outRoom - written), &done);
            if (err != nullptr) failPeer("soxr", soxr_strerror(err));
            if (used == 0 && done == 0) failPeer("soxr", "no progress");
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

}  // namespace jovbench

#endif  // JOV_BENCH_PEERS_SOXR_ADAPTER_H
