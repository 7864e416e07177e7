// The installed speexdsp (libspeexdsp-dev) for SpeexAdapter.
#ifndef JOV_BENCH_PEERS_DEBIAN_SPEEX_H
#define JOV_BENCH_PEERS_DEBIAN_SPEEX_H

#include <speex/speex_resampler.h>

#include "peers/speex_adapter.h"

namespace jovbench {

// Binds speexdsp's create, destroy, interleaved 16-bit process and error-text functions into one
// constant shared by every includer; the initialisers are positional, so their order must match
// SpeexApi.
inline constexpr SpeexApi kDebianSpeex{speex_resampler_init, speex_resampler_destroy,
                                       speex_resampler_process_interleaved_int,
                                       speex_resampler_strerror};

}  // namespace jovbench

#endif  // JOV_BENCH_PEERS_DEBIAN_SPEEX_H
