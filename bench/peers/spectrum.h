// Power spectrum of a real signal of any length whose factors are small primes
// (the sample rates here: 8000, 16000, 44100, 48000), through a 4-term
// Blackman-Harris window. With one second of signal every bin is 1 Hz wide and
// a tone at a whole number of Hz occupies exactly its bin and three on each side.
#ifndef JOV_BENCH_PEERS_SPECTRUM_H
#define JOV_BENCH_PEERS_SPECTRUM_H

#include <vector>

namespace jovbench {

// Half-width in bins of a windowed on-bin tone.
constexpr int kToneHalfWidth = 3;

class Spectrum {
public:
    // x: N samples (full scale 1.0). Keeps |X[k]|^2 for k = 0 .. N/2.
    explicit Spectrum(const std::vector<double>& x);

    int size() const { return n_; }
    // Amplitude (peak, full scale 1.0) of a sinusoid whose windowed energy is
    // the power of bins [lo, hi], clipped to the spectrum.
    double amplitudeOf(int lo, int hi) const;
    // Sum of the power of bins [lo, hi], clipped to the spectrum.
    double powerOf(int lo, int hi) const;

private:
    int n_;
    double windowEnergy_;  // sum of w[n]^2
    std::vector<double> power_;
};

}  // namespace jovbench

#endif  // JOV_BENCH_PEERS_SPECTRUM_H
