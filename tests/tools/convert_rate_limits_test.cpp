// The command's own test of the rate pairs it accepts agrees with the FIFO's:
// a pair the command accepts is one the FIFO converts, and a pair it refuses is
// one whose pushes the FIFO would drop.
#include <gtest/gtest.h>

#include <string>

#include "fifo/conversion_bounds.h"
#include "rate_limits.h"

namespace {

// Even the lowest rate, 1000 Hz, puts the bounds at 91 and 10000 Hz, far enough from zero for the
// subtractions below.
const unsigned int kInputRates[] = {1000, 8000, 11025, 16000, 22050, 44100, 48000, 96000, 192000};

TEST(ConvertRateLimits, AgreeWithTheFifoAroundBothBounds) {
    for (const unsigned int in : kInputRates) {
        // Rounds in / 11 up: 48000 / 11 is 4363.6, so the sweep centres on 4364.
        const unsigned int lowest = (in + 10) / 11;
        const unsigned int highest = in * 10;
        // The loop counter is unsigned, so a small bound starts at 1 instead of wrapping below
        // zero.
        for (unsigned int out = lowest > 5 ? lowest - 5 : 1; out < lowest + 5; ++out)
            EXPECT_EQ(jovconvert::ratePairSupported(in, out),
                      jov::fifoconv::ratioSupported(in, out))
                << in << " Hz -> " << out << " Hz";
        for (unsigned int out = highest - 60; out < highest + 5; ++out)
            EXPECT_EQ(jovconvert::ratePairSupported(in, out),
                      jov::fifoconv::ratioSupported(in, out))
                << in << " Hz -> " << out << " Hz";
    }
}

TEST(ConvertRateLimits, AgreeWithTheFifoAcrossTheRange) {
    for (const unsigned int in : kInputRates) {
        // The step grows with the rate, 495 Hz for 48000, so each input rate gets roughly 1200
        // probes or fewer, and the sweep runs past the upper bound of 10 times the input.
        for (unsigned int out = 1; out <= 12 * in; out += in / 97 + 1) {
            if (out == in) continue;
            EXPECT_EQ(jovconvert::ratePairSupported(in, out),
                      jov::fifoconv::ratioSupported(in, out))
                << in << " Hz -> " << out << " Hz";
        }
    }
}

TEST(ConvertRateLimits, EqualRatesAlwaysPass) {
    EXPECT_TRUE(jovconvert::ratePairSupported(1, 1));
    EXPECT_TRUE(jovconvert::ratePairSupported(48000, 48000));
    // Equality alone isn't enough: a rate of zero is refused.
    EXPECT_FALSE(jovconvert::ratePairSupported(0, 0));
}

TEST(ConvertRateLimits, TheStatedRangeIsExactlyTheAcceptedOne) {
    for (const unsigned int in : kInputRates) {
        const std::string range = jovconvert::supportedOutputRange(in);
        unsigned long low = 0, high = 0;
        // Stops here unless both numbers parse, since low - 1 would wrap if low stayed 0. Probing
        // one step outside each end shows that the range is tight as well as valid.
        ASSERT_EQ(sscanf(range.c_str(), "%lu to %lu Hz", &low, &high), 2) << range;
        EXPECT_TRUE(jovconvert::ratePairSupported(in, static_cast<unsigned int>(low))) << range;
        EXPECT_FALSE(jovconvert::ratePairSupported(in, static_cast<unsigned int>(low - 1)))
            << range;
        EXPECT_TRUE(jovconvert::ratePairSupported(in, static_cast<unsigned int>(high))) << range;
        EXPECT_FALSE(jovconvert::ratePairSupported(in, static_cast<unsigned int>(high + 1)))
            << range;
    }
}

}  // namespace
