// The engine's limits: conversionSupported accepts exactly the rate pairs
// whose set-up keeps every tap inside the history window and every frame's
// output inside the 10L output buffer; the pair just past each bound breaks
// one of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "resampler/converter_fixture.h"
#include "resampler/engine_formats.h"
#include "resampler/kernels/kernel_frame.h"

namespace {

using jov::resampler::conversionParamsFor;
using jov::resampler::conversionSupported;
using jov::resampler::kFrameOutFrames;
using jov::resampler::tapsForStep;

// 16 is the shortest frame the engine accepts, as the rows at the end show; 17 covers an odd
// length.
const int kFrameLens[] = {16, 17, 48, 128, 300};
const int32_t kInRates[] = {800, 8000, 11025, 44100, 48000, 96000};

// The least output rate the engine takes from inRate; the accepted pairs of
// one input rate form one range around it.
int32_t lowestOut(int32_t inRate, int frameLen) {
    // Everything below lo is refused and hi is accepted, given that equal rates are. Rounding mid
    // down keeps it below hi, so both branches shrink the range and the loop ends on the boundary.
    int32_t lo = 1, hi = inRate;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (conversionSupported(inRate, mid, frameLen)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

// Mirror of lowestOut, searching upward from equal rates. The upper end lies past the limit, since
// ten times the input rate is already refused, and 11 * 96000 still fits 32 bits.
int32_t highestOut(int32_t inRate, int frameLen) {
    int32_t lo = inRate, hi = 11 * inRate;
    while (lo < hi) {
        // Rounds up: with lo 4 and hi 5, rounding down would give mid 4, and accepting it would
        // leave lo unchanged forever.
        const int32_t mid = lo + (hi - lo + 1) / 2;
        if (conversionSupported(inRate, mid, frameLen)) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo;
}

// Derives the parameters without asking whether the pair is supported, so it also serves the
// refused pair just past the limit.
int32_t tapsPerSide(int32_t inRate, int32_t outRate) {
    return tapsForStep(conversionParamsFor(inRate, outRate).filterStep);
}

// Lower output rates need smaller filter steps and so more taps, and a side may use at most L. For
// L = 128 the step can go down to 40, as 5121 / 40 = 128, while 39 would need 131 taps.
TEST(ConversionLimits, DownSamplingEndsWhereTheTapsOutgrowAFrame) {
    std::mt19937 rng(17);
    for (const int L : kFrameLens) {
        for (const int32_t in : kInRates) {
            const int32_t lowest = lowestOut(in, L);
            SCOPED_TRACE(testing::Message() << in << " -> " << lowest << " L " << L);
            // Keeps lowest - 1 a positive rate for the derivations below.
            ASSERT_GT(lowest, 1);
            EXPECT_LE(tapsPerSide(in, lowest), L);
            EXPECT_GT(tapsPerSide(in, lowest - 1), L);
            EXPECT_FALSE(conversionSupported(in, lowest - 1, L));

            // The lowest pair converts within a work buffer of exactly 14L.
            jovtest::Converter c(in, lowest, L, false);
            std::vector<int16_t> input(static_cast<size_t>(4 * L)), out(input.size());
            for (auto& v : input) v = static_cast<int16_t>(rng());
            int consumed = 0;
            // Four frames are fed because the first only primes the history and yields nothing.
            // Room for 4L outputs can't hold the converter back, since it yields fewer samples
            // than it reads.
            const int written = c.convert(input.data(), 4 * L, out.data(), 4 * L, 2048, &consumed);
            EXPECT_EQ(consumed, 4 * L);
            EXPECT_GT(written, 0);
        }
    }
}

TEST(ConversionLimits, UpSamplingEndsWhereAFrameOutgrowsTheOutputBuffer) {
    for (const int L : kFrameLens) {
        for (const int32_t in : kInRates) {
            const int32_t highest = highestOut(in, L);
            SCOPED_TRACE(testing::Message() << in << " -> " << highest << " L " << L);
            // A frame from the very start of the input yields the most outputs.
            jov::resampler::KernelFrame fits = jov::resampler::KernelFrame::forPair(in, highest, L);
            // The histories hold zeros, as only the number of outputs matters here.
            EXPECT_LE(resample_mono(&fits.state), kFrameOutFrames * L);

            ASSERT_FALSE(conversionSupported(in, highest + 1, L));
            // The buffer gets one frame more than the engine's own, 11L instead of 10L, so the
            // outputs past the limit can be counted without writing outside it.
            jov::resampler::KernelFrame beyond =
                jov::resampler::KernelFrame::forPair(in, highest + 1, L, kFrameOutFrames + 1);
            EXPECT_GT(resample_mono(&beyond.state), kFrameOutFrames * L);
        }
    }
}

// The rates are 64-bit so that a row can hold values such as 3000000000, beyond the signed 32-bit
// maximum of 2147483647.
struct PairRow {
    const char* name;
    int64_t inRate;
    int64_t outRate;
    int frameLen;
    bool supported;
};

class ConversionPairs : public ::testing::TestWithParam<PairRow> {};

TEST_P(ConversionPairs, AreAcceptedOrRefused) {
    const PairRow& row = GetParam();
    EXPECT_EQ(conversionSupported(row.inRate, row.outRate, row.frameLen), row.supported);
}

// Ten times is refused because the advance 2^25 / 10 is cut to 3355443: after 1280 outputs the
// position is still 256 units short of the end of a 128-sample frame, so a 1281st output would
// follow.
INSTANTIATE_TEST_SUITE_P(
    Rows, ConversionPairs,
    ::testing::Values(
        PairRow{"Equal", 16000, 16000, 128, true}, PairRow{"DownBy11", 88000, 8000, 128, true},
        PairRow{"DownBy11_025", 88200, 8000, 128, true},
        PairRow{"DownBy11_625", 93000, 8000, 128, true},
        PairRow{"DownBy12", 96000, 8000, 128, false}, PairRow{"UpByNineNine", 809, 8000, 128, true},
        PairRow{"UpByTen", 4800, 48000, 128, false}, PairRow{"ZeroInputRate", 0, 8000, 128, false},
        PairRow{"ZeroOutputRate", 8000, 0, 128, false},
        PairRow{"NegativeRate", -8000, 8000, 128, false},
        PairRow{"BeyondSigned32Bits", 3000000000, 2900000000, 128, false},
        PairRow{"FrameTooShort", 8000, 16000, 15, false},
        PairRow{"ShortestFrame", 8000, 16000, 16, true},
        PairRow{"LongestFrame", 8000, 16000, 10922, true},
        PairRow{"FrameTooLong", 8000, 16000, 10923, false}),
    [](const testing::TestParamInfo<PairRow>& row) { return std::string(row.param.name); });

}  // namespace
