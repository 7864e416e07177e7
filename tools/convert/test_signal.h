// The built-in test signal converted when no input file is given: 3 s at
// 48000 Hz, interleaved stereo, a logarithmic sweep from 20 Hz to 20 kHz on the
// left channel and a steady 1 kHz tone on the right, each at -6 dBFS with
// 5 ms fades at both ends.
#ifndef JOVAUDIO_CONVERT_TEST_SIGNAL_H
#define JOVAUDIO_CONVERT_TEST_SIGNAL_H

#include <vector>

namespace jovconvert {

struct TestSignal {
    static constexpr unsigned int kRate = 48000;
    static constexpr unsigned int kChannels = 2;
    static constexpr unsigned int kFrames = 3 * kRate;
    static constexpr double kSweepStartHz = 20.0;
    static constexpr double kSweepEndHz = 20000.0;
    static constexpr double kToneHz = 1000.0;
};

// One line saying what the signal is, for the command's report.
const char* testSignalDescription();

// The whole signal, kFrames * kChannels samples.
std::vector<short> makeTestSignal();

}  // namespace jovconvert

#endif  // JOVAUDIO_CONVERT_TEST_SIGNAL_H
