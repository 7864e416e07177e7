// What the FIFO must produce, computed without it: channel folding and
// widening done directly, and the rate conversion done by one call of the
// engine on the whole signal with the FIFO's frame length and gain.
#ifndef JOV_TESTS_FIFO_FIFO_REFERENCE_H
#define JOV_TESTS_FIFO_FIFO_REFERENCE_H

#include <vector>

namespace fifotest {

using Samples = std::vector<short>;

// Interleaved stereo to mono, L / 2 + R / 2; an odd last sample is ignored.
Samples fold(const Samples& stereo);
// Mono to interleaved stereo, each sample doubled.
Samples widen(const Samples& mono);
// The whole signal through a fresh converter at frame length 128 and gain
// 1626; `stereo` for interleaved two-channel samples.
Samples convertWhole(const Samples& in, unsigned int inRate, unsigned int outRate, bool stereo);
// The output the FIFO should yield for `in` pushed in the input format.
Samples expectedOutput(const Samples& in, unsigned int inRate, unsigned int inChannels,
                       unsigned int outRate, unsigned int outChannels);

}  // namespace fifotest

#endif  // JOV_TESTS_FIFO_FIFO_REFERENCE_H
