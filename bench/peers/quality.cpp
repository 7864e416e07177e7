#include "peers/quality.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "peers/spectrum.h"

namespace jovbench {
namespace {

constexpr double kSweepDbfs = -3.0;
constexpr double kSnrDbfs = -1.0;
constexpr int kSnrToneHz = 997;
constexpr int kLowestHz = 50;
constexpr int kRippleTones = 32;
constexpr int kAliasTones = 40;
constexpr int kEdgeSteps = 11;
// Bins either side of a tone left out of every other measurement: the
// window's 3, plus room for the engine's slightly inexact rate ratio.
constexpr int kGuardBins = 8;
constexpr double kPassbandFraction = 0.8;

double dbOf(double ratio) { return 20 * std::log10(std::max(ratio, 1e-12)); }

// Nearest f' >= f (or <= f, step -1) sharing no factor with either rate, so
// that the input's and the output's rounding errors repeat only once a second
// and spread as noise.
int coprimeTone(int f, int inRate, int outRate, int step) {
    while (std::gcd(f, inRate) != 1 || std::gcd(f, outRate) != 1) f += step;
    return f;
}

class ToneBench {
public:
    ToneBench(const Config& config, int inRate, int outRate, int channels)
        : config_(config), inRate_(inRate), outRate_(outRate), channels_(channels) {}

    // Spectrum of channel 0 of one second of output, after settling, for a
    // tone of f Hz at `dbfs` on every channel.
    Spectrum run(int f, double dbfs) const {
        const int settleOut = outRate_ / 5;
        const int wantOut = settleOut + outRate_;
        const int block = inRate_ / 100;
        const double amplitude = 32767.0 * std::pow(10.0, dbfs / 20);
        std::unique_ptr<Resampler> r = config_.create(inRate_, outRate_, channels_);
        const int room = outputRoomFor(block, inRate_, outRate_);
        std::vector<int16_t> in(static_cast<size_t>(block * channels_));
        std::vector<int16_t> out(static_cast<size_t>(room * channels_));
        std::vector<double> kept;
        kept.reserve(static_cast<size_t>(wantOut));
        int64_t n = 0;
        int produced = 0;
        while (produced < wantOut) {
            if (n > 3 * static_cast<int64_t>(inRate_)) {
                std::fprintf(stderr, "%s: too little output\n", config_.name.c_str());
                std::abort();
            }
            for (int i = 0; i < block; ++i, ++n) {
                // Phase reduced exactly: f * n mod inRate.
                const double phase = 2 * M_PI * static_cast<double>((f * n) % inRate_) / inRate_;
                const auto v = static_cast<int16_t>(std::lround(amplitude * std::sin(phase)));
                for (int c = 0; c < channels_; ++c) in[static_cast<size_t>(i * channels_ + c)] = v;
            }
            const int got = r->process(in.data(), block, out.data(), room);
            for (int i = 0; i < got && produced < wantOut; ++i, ++produced) {
                if (produced >= settleOut) {
                    kept.push_back(out[static_cast<size_t>(i * channels_)] / 32768.0);
                }
            }
        }
        return Spectrum(kept);
    }

    double inputAmplitude(double dbfs) const {
        return 32767.0 / 32768.0 * std::pow(10.0, dbfs / 20);
    }

    // Output level of an f Hz tone relative to the input, dB.
    double gainDb(const Spectrum& s, int f, double dbfs) const {
        return dbOf(s.amplitudeOf(f - kToneHalfWidth, f + kToneHalfWidth) / inputAmplitude(dbfs));
    }

    // Strongest component in bins [lo, hi] away from `exclude` (+- guard; -1
    // for none), relative to the input amplitude, dB.
    double worstSpurDb(const Spectrum& s, int lo, int hi, int exclude, double dbfs) const {
        double worst = 0;
        for (int k = lo; k <= hi; ++k) {
            if (exclude >= 0 && std::abs(k - exclude) <= kGuardBins + kToneHalfWidth) continue;
            worst = std::max(worst, s.amplitudeOf(k - kToneHalfWidth, k + kToneHalfWidth));
        }
        return dbOf(worst / inputAmplitude(dbfs));
    }

    int tone(int f) const { return coprimeTone(f, inRate_, outRate_, 1); }
    int toneBelow(int f) const { return coprimeTone(f, inRate_, outRate_, -1); }

private:
    const Config& config_;
    int inRate_;
    int outRate_;
    int channels_;
};

}  // namespace

Quality measureQuality(const Config& config, int inRate, int outRate, int channels) {
    const ToneBench bench(config, inRate, outRate, channels);
    const int lowNyquist = std::min(inRate, outRate) / 2;
    const int outNyquist = outRate / 2;
    const int dcGuard = kGuardBins + kToneHalfWidth;
    const int passEnd = static_cast<int>(kPassbandFraction * lowNyquist);
    Quality q{};

    // Ripple and the images or spurs of passband tones.
    double gainMin = 1e9;
    double gainMax = -1e9;
    double spur = -1e9;
    for (int i = 0; i < kRippleTones; ++i) {
        const int f = bench.toneBelow(kLowestHz + (passEnd - kLowestHz) * i / (kRippleTones - 1));
        const Spectrum s = bench.run(f, kSweepDbfs);
        const double g = bench.gainDb(s, f, kSweepDbfs);
        gainMin = std::min(gainMin, g);
        gainMax = std::max(gainMax, g);
        spur = std::max(spur, bench.worstSpurDb(s, dcGuard, outNyquist, f, kSweepDbfs));
    }
    q.rippleDb = gainMax - gainMin;

    // Aliases of tones the output cannot hold, landing in the passband.
    if (outRate < inRate) {
        const int first = outNyquist + dcGuard;
        const int last = inRate / 2 - dcGuard;
        for (int i = 0; i < kAliasTones; ++i) {
            const int f = bench.toneBelow(first + (last - first) * i / (kAliasTones - 1));
            const Spectrum s = bench.run(f, kSweepDbfs);
            spur = std::max(spur, bench.worstSpurDb(s, dcGuard, passEnd, -1, kSweepDbfs));
        }
    }
    q.spurDb = spur;

    // SNR, and the reference gain for the edge.
    {
        const int f = bench.tone(kSnrToneHz);
        const Spectrum s = bench.run(f, kSnrDbfs);
        const double signal = s.powerOf(f - kToneHalfWidth, f + kToneHalfWidth);
        const double total = s.powerOf(dcGuard, s.size() / 2);
        const double rest =
            total - s.powerOf(f - kGuardBins - kToneHalfWidth, f + kGuardBins + kToneHalfWidth);
        q.snrDb = 10 * std::log10(signal / std::max(rest, 1e-30));
        const double ref = bench.gainDb(s, f, kSnrDbfs);

        // -3 dB point: the gain falls through it somewhere above 997 Hz; at the
        // top of the band a configuration without a low-pass never gets there.
        int lo = f;
        int hi = lowNyquist - dcGuard;
        const int top = bench.toneBelow(hi);
        if (bench.gainDb(bench.run(top, kSweepDbfs), top, kSweepDbfs) > ref - 3) {
            q.edgeHz = top;
            q.edgeBeyond = true;
        } else {
            for (int step = 0; step < kEdgeSteps && hi - lo > 2; ++step) {
                const int mid = bench.tone((lo + hi) / 2);
                if (mid >= hi) break;
                const double g = bench.gainDb(bench.run(mid, kSweepDbfs), mid, kSweepDbfs);
                (g > ref - 3 ? lo : hi) = mid;
            }
            q.edgeHz = 0.5 * (lo + hi);
        }
    }
    return q;
}

}  // namespace jovbench
