// What a configuration does to the signal, from single tones at whole numbers
// of Hz, one second of output each after a settling time:
//   ripple:  peak-to-peak gain (dB) of tones from 50 Hz to 0.8 of the lower
//            Nyquist frequency (3.2 kHz for 8 kHz, 6.4 kHz for 16 kHz);
//   edge:    where the gain is 3 dB below its 997 Hz value (Hz), or a
//            bound when it never gets there below the lower Nyquist frequency;
//   spur:    worst alias or image (dB relative to the input tone): for every
//            tone of the ripple sweep, the strongest component of the output
//            away from the tone and DC; when down-sampling, also for tones
//            between the two Nyquist frequencies, the strongest output in the
//            passband (where such a tone must not appear at all);
//   snr:     997 Hz at -1 dBFS (997 so that rounding errors spread as noise,
//            not harmonics): tone power over all other output power above DC.
// Tones are -3 dBFS except the SNR tone.
#ifndef JOV_BENCH_PEERS_QUALITY_H
#define JOV_BENCH_PEERS_QUALITY_H

#include "peers/resampler.h"

namespace jovbench {

struct Quality {
    double rippleDb;
    double edgeHz;
    bool edgeBeyond;  // still above -3 dB at edgeHz, just below Nyquist
    double spurDb;
    double snrDb;
};

Quality measureQuality(const Config& config, int inRate, int outRate, int channels);

}  // namespace jovbench

#endif  // JOV_BENCH_PEERS_QUALITY_H
