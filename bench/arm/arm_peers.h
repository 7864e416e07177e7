// The peers of the ARM benchmark, each as a jovbench::Resampler fed 16-bit
// interleaved 10 ms blocks.
#ifndef JOV_BENCH_ARM_ARM_PEERS_H
#define JOV_BENCH_ARM_ARM_PEERS_H

#include <memory>

#include "peers/resampler.h"

namespace jovarm {

using jovbench::Resampler;

// Debian's armhf speexdsp: a float build without NEON. variant: quality.
std::unique_ptr<Resampler> makeDebianSpeex(int inRate, int outRate, int channels, int quality);

// speexdsp's resampler built from source in fixed point with its NEON code,
// as phones ship it. variant: quality.
std::unique_ptr<Resampler> makeFixedNeonSpeex(int inRate, int outRate, int channels, int quality);

// Debian's armhf soxr with its SIMD engine, which it takes on 32-bit ARM only
// when SOXR_USE_SIMD32=1 is in the environment (the benchmark sets it);
// aborts when soxr picks another engine. variant: recipe (SOXR_MQ, ...).
std::unique_ptr<Resampler> makeSoxrSimd(int inRate, int outRate, int channels, int recipe);

// The platform's AudioResamplerDyn, built with clang in ARM state with NEON.
enum PlatformVariant {
    kPlatformInt16DynLow,
    kPlatformInt16DynMed,
    kPlatformFloatDynLow,
    kPlatformFloatDynMed,
};
std::unique_ptr<Resampler> makePlatformResampler(int inRate, int outRate, int channels,
                                                 int variant);

}  // namespace jovarm

#endif  // JOV_BENCH_ARM_ARM_PEERS_H
