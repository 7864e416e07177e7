// speexdsp's resampler built from its sources in fixed point with NEON (the
// peer_speexdsp_fixed_neon library). Its header, read with the library's
// OUTSIDE_SPEEX and RANDOM_PREFIX, gives the API's names the library's prefix.
#include <speex_resampler.h>

#include "arm_peers.h"
#include "peers/speex_adapter.h"

namespace jovarm {
namespace {

constexpr jovbench::SpeexApi kFixedNeonSpeex{speex_resampler_init, speex_resampler_destroy,
                                             speex_resampler_process_interleaved_int,
                                             speex_resampler_strerror};

}  // namespace

std::unique_ptr<Resampler> makeFixedNeonSpeex(int inRate, int outRate, int channels, int quality) {
    return std::make_unique<jovbench::SpeexAdapter>(kFixedNeonSpeex, inRate, outRate, channels,
                                                    quality);
}

}  // namespace jovarm
