// The range of output rates the command states in its refusal is what the
// library's AudioFifo converts: pushes at both ends of it come out, pushes
// just past either end are dropped.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "jov_audio_fifo.h"
#include "rate_limits.h"

namespace {

const unsigned int kInputRates[] = {8000, 11025, 44100, 48000, 96000};

// Samples queued after pushing three frames' worth of mono input.
unsigned int storedAfterPushing(unsigned int inRate, unsigned int outRate) {
    AudioFifo fifo;
    fifo.setOutputFormat(outRate, 1);
    fifo.setInputFormat(inRate, 1);
    std::vector<short> samples(3 * 128, 1000);
    fifo.push(samples.data(), static_cast<unsigned int>(samples.size()));
    return fifo.size();
}

TEST(ConvertRateLimits, TheStatedRangeIsWhatTheFifoConverts) {
    for (const unsigned int in : kInputRates) {
        const std::string range = jovconvert::supportedOutputRange(in);
        unsigned int low = 0, high = 0;
        ASSERT_EQ(sscanf(range.c_str(), "%u to %u Hz", &low, &high), 2) << range;
        SCOPED_TRACE(testing::Message() << in << " Hz: " << range);
        EXPECT_GT(storedAfterPushing(in, low), 0u);
        EXPECT_EQ(storedAfterPushing(in, low - 1), 0u);
        EXPECT_GT(storedAfterPushing(in, high), 0u);
        EXPECT_EQ(storedAfterPushing(in, high + 1), 0u);
        EXPECT_TRUE(jovconvert::ratePairSupported(in, low));
        EXPECT_TRUE(jovconvert::ratePairSupported(in, high));
        EXPECT_FALSE(jovconvert::ratePairSupported(in, low - 1));
        EXPECT_FALSE(jovconvert::ratePairSupported(in, high + 1));
    }
}

TEST(ConvertRateLimits, EqualRatesAlwaysPass) {
    EXPECT_TRUE(jovconvert::ratePairSupported(1, 1));
    EXPECT_TRUE(jovconvert::ratePairSupported(48000, 48000));
    EXPECT_FALSE(jovconvert::ratePairSupported(0, 0));
    EXPECT_EQ(jovconvert::supportedOutputRange(0), "none");
}

}  // namespace
