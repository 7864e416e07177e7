// Debian's armhf speexdsp and soxr as Resamplers.
#include <cstdio>
#include <cstring>

#include "arm_peers.h"
#include "peers/debian_speex.h"
#include "peers/soxr_adapter.h"

namespace jovarm {

std::unique_ptr<Resampler> makeDebianSpeex(int inRate, int outRate, int channels, int quality) {
    return std::make_unique<jovbench::SpeexAdapter>(jovbench::kDebianSpeex, inRate, outRate,
                                                    channels, quality);
}

std::unique_ptr<Resampler> makeSoxrSimd(int inRate, int outRate, int channels, int recipe) {
    auto soxr = std::make_unique<jovbench::SoxrAdapter>(inRate, outRate, channels, recipe);
    // soxr names its engines cr32 (scalar), cr32s (32-bit SIMD), cr64, cr64s.
    const char* engine = soxr->engine();
    if (engine == nullptr || std::strcmp(engine, "cr32s") != 0) {
        std::fprintf(stderr, "soxr: engine %s, not the SIMD cr32s (is SOXR_USE_SIMD32=1 set?)\n",
                     engine != nullptr ? engine : "(none)");
        jovbench::failPeer("soxr", "no SIMD engine");
    }
    return soxr;
}

}  // namespace jovarm
