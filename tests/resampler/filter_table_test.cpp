// The filter table holds exactly round(4096 sinc(i/512) w(i/5120)), Kaiser
// window beta 5; every output sample depends on these values bit for bit.
#include <gtest/gtest.h>

#include <cmath>

#include "jov_rate_convert.h"

namespace {

// Sums the power series of the modified Bessel function I0, deriving each term from the one
// before. For x = 5 the terms run 1, 6.25, 9.77 and soon shrink, so 59 steps are ample for the
// arguments up to 5 used here.
double besselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 60; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// Needs i from 0 to 5120, as the square root has no real value beyond. Entry 0 takes the limit of
// sinc to avoid 0 / 0. For i = 256, 4096 * 0.6366 * 0.9944 rounds to 2593.
long expectedEntry(int i) {
    const double t = i / 512.0;
    const double sinc = i == 0 ? 1.0 : std::sin(M_PI * t) / (M_PI * t);
    const double x = i / 5120.0;
    const double w = besselI0(5.0 * std::sqrt(1.0 - x * x)) / besselI0(5.0);
    return std::lround(4096.0 * sinc * w);
}

TEST(FilterTable, EveryEntryFollowsTheRule) {
    for (int i = 0; i < RATE_CONVERT_FILTER_LEN; ++i) {
        ASSERT_EQ(interp_filt[i], expectedEntry(i)) << "entry " << i;
    }
}

// Literal values check the table independently of expectedEntry, so an error in the formula can't
// hide.
TEST(FilterTable, TellingEntries) {
    const struct {
        int index;
        int value;
    } cases[] = {{0, 4096}, {4, 4096}, {5, 4095}, {100, 3841}, {256, 2593}, {461, 438},
                 {511, 8},  {512, 0},  {513, -8}, {724, -850}, {768, -826}, {1280, 453}};
    for (const auto& c : cases) EXPECT_EQ(interp_filt[c.index], c.value) << "entry " << c.index;

    int minimum = 0;
    for (int i = 0; i < RATE_CONVERT_FILTER_LEN; ++i)
        minimum = std::min<int>(minimum, interp_filt[i]);
    EXPECT_EQ(minimum, -850);
    for (int i = 512; i <= 5120; i += 512) EXPECT_EQ(interp_filt[i], 0) << "zero crossing " << i;
    for (int i = RATE_CONVERT_FILTER_LEN - 17; i < RATE_CONVERT_FILTER_LEN; ++i) {
        EXPECT_EQ(interp_filt[i], 0) << "tail entry " << i;
    }
    // Together with the loop above, this fixes the run of trailing zeros at exactly 17.
    EXPECT_NE(interp_filt[RATE_CONVERT_FILTER_LEN - 18], 0);
}

}  // namespace
