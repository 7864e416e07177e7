// Converter set-up and the ratio-dependent parameters of the first frame.
#include <gtest/gtest.h>

#include "resampler/converter_fixture.h"

namespace {

using jovtest::Converter;
using jovtest::parametersFor;

// One ratio written as two rate pairs, with the parameters both must give: they depend on the
// ratio, not on the rates themselves. The advance per output is phaseIncInt plus phaseIncFrac /
// 2^25, so 3:2 is 1 + 2^24 / 2^25 = 1.5.
struct RatioRow {
    const char* name;
    int inRate, outRate;    // one pair in the ratio
    int otherIn, otherOut;  // another pair in the same ratio
    int phaseIncInt, phaseIncFrac, filterStep, groups, rem, baseGain;
};

class RatioTable : public ::testing::TestWithParam<RatioRow> {};

// Derives the parameters afresh for each pair from a zeroed state, so nothing carries over between
// the two; the trace names the pair that failed.
TEST_P(RatioTable, ParametersOfTheRatio) {
    const RatioRow& row = GetParam();
    for (const auto& pair :
         {std::make_pair(row.inRate, row.outRate), std::make_pair(row.otherIn, row.otherOut)}) {
        SCOPED_TRACE(testing::Message() << pair.first << " -> " << pair.second);
        const rate_convert_state s = parametersFor(pair.first, pair.second);
        EXPECT_EQ(s.phase_inc_int, row.phaseIncInt);
        EXPECT_EQ(s.phase_inc_frac, row.phaseIncFrac);
        EXPECT_EQ(s.filter_step, row.filterStep);
        EXPECT_EQ(s.tap_groups, row.groups);
        EXPECT_EQ(s.tap_rem, row.rem);
        // Ties the split into groups of eight to the filter step: at step 230, 5121 / 230 = 22
        // taps, which is 2 groups and 6 left over.
        EXPECT_EQ(8 * s.tap_groups + s.tap_rem, 5121 / row.filterStep);
        EXPECT_EQ(s.base_gain, row.baseGain);
        EXPECT_EQ(s.phase, 0);
        EXPECT_EQ(s.in_pos, 0);
        EXPECT_EQ(s.coeffs, interp_filt);
    }
}

// 1:3 is one above floor(2^25/3) because the single-precision third lies above
// one third; 1:6 truncates to floor(2^25/6); 160:147 follows the float quotient.
INSTANTIATE_TEST_SUITE_P(
    AllRows, RatioTable,
    ::testing::Values(
        RatioRow{"up1to6", 8000, 48000, 16000, 96000, 0, (1 << 25) / 6, 461, 1, 3, 29491},
        RatioRow{"up1to3", 16000, 48000, 8000, 24000, 0, (1 << 25) / 3 + 1, 461, 1, 3, 29491},
        RatioRow{"up1to2", 8000, 16000, 24000, 48000, 0, 1 << 24, 461, 1, 3, 29491},
        RatioRow{"equal", 16000, 16000, 44100, 44100, 1, 0, 461, 1, 3, 29491},
        RatioRow{"down160to147", 48000, 44100, 96000, 88200, 1, 2967400, 423, 1, 4, 27095},
        RatioRow{"down3to2", 48000, 32000, 24000, 16000, 1, 1 << 24, 307, 2, 0, 19661},
        RatioRow{"down2to1", 16000, 8000, 48000, 24000, 2, 0, 230, 2, 6, 14746},
        RatioRow{"down3to1", 48000, 16000, 24000, 8000, 3, 0, 154, 4, 1, 9830},
        RatioRow{"down6to1", 48000, 8000, 96000, 16000, 6, 0, 77, 8, 2, 4915}),
    [](const testing::TestParamInfo<RatioRow>& row) { return std::string(row.param.name); });

// Each channel owns 14 frames of the buffer: 3 of history, 1 of gathered input and 10 of output.
// With L = 128 the left channel's parts start at 0, 384 and 512, and the right channel repeats the
// layout from 14 * 128 = 1792.
TEST(ConverterSetUp, CarvesTheWorkBufferAndResetsStreaming) {
    Converter stereo(8000, 16000, 128, true, true, true);
    int16_t* const base = stereo.buffer.data();
    EXPECT_EQ(stereo.state.hist_left, base);
    EXPECT_EQ(stereo.state.frame_in_left, base + 3 * 128);
    EXPECT_EQ(stereo.state.frame_out_left, base + 4 * 128);
    EXPECT_EQ(stereo.state.hist_right, base + 14 * 128);
    EXPECT_EQ(stereo.state.frame_in_right, base + 17 * 128);
    EXPECT_EQ(stereo.state.frame_out_right, base + 18 * 128);
    EXPECT_EQ(stereo.state.in_interleaved, 1);
    EXPECT_EQ(stereo.state.out_interleaved, 1);
    EXPECT_EQ(stereo.state.first_frame, 1);
    EXPECT_EQ(stereo.state.frame_fill, 0);
    EXPECT_EQ(stereo.state.out_pending, 0);
    EXPECT_EQ(stereo.state.out_read, 0);
    EXPECT_EQ(stereo.state.in_rate, 8000);
    EXPECT_EQ(stereo.state.out_rate, 16000);
    EXPECT_EQ(stereo.state.frame_len, 128);
}

// Both interleave flags are passed as true, so the zeros show that set-up drops them for one
// channel. The fixture clears the state beforehand, so null right-hand pointers mean set-up gave
// them no storage.
TEST(ConverterSetUp, OneChannelIgnoresInterleaveFlagsAndLeavesChannelOne) {
    Converter mono(8000, 16000, 64, false, true, true);
    EXPECT_EQ(mono.state.in_interleaved, 0);
    EXPECT_EQ(mono.state.out_interleaved, 0);
    EXPECT_EQ(mono.state.hist_right, nullptr);
    EXPECT_EQ(mono.state.frame_in_right, nullptr);
    EXPECT_EQ(mono.state.frame_out_right, nullptr);
}

TEST(ConverterSetUp, RatioFieldsWaitForTheFirstFullFrame) {
    Converter c(16000, 8000, 128, false);
    std::vector<int16_t> in(128, 100), out(1280);
    // One whole frame of 128 samples is enough to derive the ratio fields, here for 2:1.
    c.convert(in.data(), 128, out.data(), 1280, 2048);
    ASSERT_EQ(c.state.filter_step, 230);

    // Set up again for another ratio: the frame fields keep the old values...
    rate_convert_config config{c.buffer.data(), 8000, 16000, 128, 0, 0, 0};
    // Made nonzero so that the zeros expected below can only come from the second set-up.
    c.state.frame_fill = 5;
    c.state.out_pending = 7;
    rate_convert_init(&config, &c.state);
    EXPECT_EQ(c.state.filter_step, 230);
    EXPECT_EQ(c.state.phase_inc_int, 2);
    EXPECT_EQ(c.state.base_gain, 14746);
    EXPECT_EQ(c.state.tap_groups, 2);
    EXPECT_EQ(c.state.frame_fill, 0);
    EXPECT_EQ(c.state.out_pending, 0);

    // ...until a full frame primes the converter from zeroed histories.
    c.state.hist_left[0] = 1234;
    std::vector<int16_t> block(128, -5);
    // The first full frame only fills the history, so no output is written, but the ratio fields
    // now change to those of 1:2.
    EXPECT_EQ(c.convert(block.data(), 128, out.data(), 1280, 2048), 0);
    EXPECT_EQ(c.state.filter_step, 461);
    EXPECT_EQ(c.state.phase_inc_frac, 1 << 24);
    // The window is 3 * 128 = 384 samples: two frames of silence, then the new block. The 1234
    // planted at its start must be gone, or samples from the earlier stream would leak into the
    // new one.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(c.state.hist_left[i], 0) << i;
    for (int i = 256; i < 384; ++i) ASSERT_EQ(c.state.hist_left[i], -5) << i;
    // Reading starts one frame into the window, which leaves a frame of samples behind the
    // position and the newest frame ahead of it for the filter's taps.
    EXPECT_EQ(c.state.cur_left, c.state.hist_left + 128);
    EXPECT_EQ(c.state.phase, 0);
}

}  // namespace
