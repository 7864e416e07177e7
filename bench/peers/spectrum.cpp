// Recursive mixed-radix decimation-in-time DFT: plenty fast for a few thousand
// one-second spectra, and exact-bin for every rate pair without resampling the
// measurement itself.
#include "peers/spectrum.h"

#include <cassert>
#include <cmath>
#include <complex>

namespace jovbench {
namespace {

using Complex = std::complex<double>;

std::vector<int> primeFactors(int n) {
    std::vector<int> factors;
    for (int p = 2; n > 1; ++p) {
        while (n % p == 0) {
            factors.push_back(p);
            n /= p;
        }
    }
    return factors;
}

// out[0 .. n) = DFT of in[0], in[stride], ... ; twiddle[j] = exp(-2 pi i j / N),
// and this sub-transform's root is twiddle[twStride].
void dft(const Complex* in, Complex* out, int n, int stride, const std::vector<Complex>& twiddle,
         int twStride, const int* factors) {
    if (n == 1) {
        out[0] = in[0];
        return;
    }
    const int p = factors[0];
    const int m = n / p;
    for (int r = 0; r < p; ++r) {
        dft(in + r * stride, out + r * m, m, stride * p, twiddle, twStride * p, factors + 1);
    }
    const int N = static_cast<int>(twiddle.size());
    Complex y[8];
    Complex z[8];
    assert(p <= 8);
    for (int k = 0; k < m; ++k) {
        for (int r = 0; r < p; ++r) {
            y[r] = out[r * m + k] * twiddle[static_cast<size_t>((r * k * twStride) % N)];
        }
        for (int q = 0; q < p; ++q) {
            Complex sum = 0.0;
            for (int r = 0; r < p; ++r) {
                sum += y[r] * twiddle[static_cast<size_t>(((r * q) % p) * (N / p))];
            }
            z[q] = sum;
        }
        for (int q = 0; q < p; ++q) out[k + q * m] = z[q];
    }
}

}  // namespace

Spectrum::Spectrum(const std::vector<double>& x) : n_(static_cast<int>(x.size())) {
    const std::vector<int> factors = primeFactors(n_);
    assert(factors.empty() || factors.back() <= 7);
    std::vector<Complex> twiddle(static_cast<size_t>(n_));
    for (int j = 0; j < n_; ++j)
        twiddle[static_cast<size_t>(j)] = std::polar(1.0, -2 * M_PI * j / n_);

    // Periodic window: an on-bin tone then lands on 7 bins exactly.
    std::vector<Complex> windowed(static_cast<size_t>(n_));
    windowEnergy_ = 0;
    for (int i = 0; i < n_; ++i) {
        const double t = 2 * M_PI * i / n_;
        const double w =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        windowed[static_cast<size_t>(i)] = w * x[static_cast<size_t>(i)];
        windowEnergy_ += w * w;
    }
    std::vector<Complex> X(static_cast<size_t>(n_));
    dft(windowed.data(), X.data(), n_, 1, twiddle, 1, factors.data());
    power_.resize(static_cast<size_t>(n_ / 2 + 1));
    for (int k = 0; k <= n_ / 2; ++k)
        power_[static_cast<size_t>(k)] = std::norm(X[static_cast<size_t>(k)]);
}

double Spectrum::powerOf(int lo, int hi) const {
    if (lo < 0) lo = 0;
    if (hi > n_ / 2) hi = n_ / 2;
    double sum = 0;
    for (int k = lo; k <= hi; ++k) sum += power_[static_cast<size_t>(k)];
    return sum;
}

double Spectrum::amplitudeOf(int lo, int hi) const {
    // A sinusoid of amplitude A puts N * A^2 * sum(w^2) / 4 into its positive bins.
    return std::sqrt(4 * powerOf(lo, hi) / (n_ * windowEnergy_));
}

}  // namespace jovbench
