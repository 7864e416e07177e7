// The streaming layer: blocks of any size in and out, partial frames and
// pending output kept between calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "resampler/converter_fixture.h"

namespace {

using jovtest::Converter;
// Runs converters through calls of fixed and random sizes and checks how much input a call takes,
// how much output it gives, and that the samples do not depend on how the stream is cut or laid
// out. The tests build on one rhythm: input gathers into frames of kL, the first whole frame gives
// no output, later ones are converted, and output that does not fit waits in the state for the
// next call. Input must therefore reach a converter in stream order, and comparisons start from
// fresh converters.
constexpr int kL = 128;

// Values run from -20000 to 19999, short of the int16_t limits, and the same seed gives the same
// samples.
std::vector<int16_t> noise(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<int16_t> v(n);
    for (auto& x : v) x = static_cast<int16_t>(static_cast<int>(rng() % 40000) - 20000);
    return v;
}

// The 300 samples offered would fill two frames, so the zero counts come from the missing room and
// not from a lack of input.
TEST(Streaming, ZeroRoomConsumesNothing) {
    Converter c(8000, 16000, kL, false);
    std::vector<int16_t> in(300, 5), out(10);
    int consumed = -1;
    EXPECT_EQ(c.convert(in.data(), 300, out.data(), 0, 2048, &consumed), 0);
    EXPECT_EQ(consumed, 0);
    EXPECT_EQ(c.state.frame_fill, 0);
}

// Both calls take a whole frame, but only the second has output: 128 * 16000 / 8000 = 256 samples.
TEST(Streaming, FirstFramePrimesSecondFrameYieldsItsOutputs) {
    Converter c(8000, 16000, kL, false);
    std::vector<int16_t> in(2 * kL, 100), out(10 * kL);
    int consumed = 0;
    EXPECT_EQ(c.convert(in.data(), kL, out.data(), 10 * kL, 2048, &consumed), 0);
    EXPECT_EQ(consumed, kL);
    EXPECT_EQ(c.convert(in.data() + kL, kL, out.data(), 10 * kL, 2048, &consumed), 256);
    EXPECT_EQ(consumed, kL);
}

TEST(Streaming, HundredSampleCallsConsumeEverything) {
    Converter c(8000, 16000, kL, false);
    const std::vector<int16_t> in = noise(100 * 40, 1);
    std::vector<int16_t> out(10 * kL);
    for (int call = 0; call < 40; ++call) {
        int consumed = 0;
        const int n = c.convert(in.data() + call * 100, 100, out.data(), 10 * kL, 2048, &consumed);
        EXPECT_EQ(consumed, 100);
        // At most one frame completes per call; the first only primes.
        const int framesBefore = call * 100 / kL, framesAfter = (call + 1) * 100 / kL;
        // Calls 0 and 1 bring the total to 200 samples, one frame, and give nothing. Call 2
        // reaches 300 and completes the second frame, so 256 come out; call 4 goes from 400 to
        // 500, completes no frame and gives 0.
        EXPECT_EQ(n, framesAfter > framesBefore && framesAfter >= 2 ? 256 : 0) << "call " << call;
        EXPECT_EQ(c.state.out_pending, 0);
    }
}

TEST(Streaming, PendingOutputGoesFirstWhenRoomRunsOut) {
    Converter c(8000, 16000, kL, false);
    const std::vector<int16_t> in = noise(4 * kL, 2);
    std::vector<int16_t> out(10 * kL);
    int consumed = 0;
    c.convert(in.data(), kL, out.data(), 10 * kL, 2048, &consumed);  // primes
    EXPECT_EQ(c.convert(in.data() + kL, kL, out.data(), 100, 2048, &consumed), 100);
    EXPECT_EQ(consumed, kL);
    // The frame gave 256 samples and 100 fitted, so 156 wait. The next call's room of 50 leaves
    // 106, which come out ahead of the new frame's 256 in the call after it.
    EXPECT_EQ(c.state.out_pending, 156);

    // Next call: no input is taken while output is pending and room runs out.
    EXPECT_EQ(c.convert(in.data() + 2 * kL, kL, out.data(), 50, 2048, &consumed), 50);
    EXPECT_EQ(consumed, 0);
    // With room left after the pending output, the call goes on with input.
    EXPECT_EQ(c.convert(in.data() + 2 * kL, kL, out.data(), 10 * kL, 2048, &consumed), 106 + 256);
    EXPECT_EQ(consumed, kL);

    // In-count 0 delivers pending output only.
    c.convert(in.data() + 3 * kL, kL, out.data(), 6, 2048, &consumed);
    // The frame before had room for only 6 of its 256 samples, so 250 are pending and the room of
    // 10 is filled without any input.
    EXPECT_EQ(c.convert(in.data(), 0, out.data(), 10, 2048, &consumed), 10);
    EXPECT_EQ(consumed, 0);
}

TEST(Streaming, ExactRoomStillGathersToTheEndOfTheFrame) {
    Converter c(8000, 16000, kL, false);
    const std::vector<int16_t> in = noise(4 * kL, 3);
    std::vector<int16_t> out(10 * kL);
    int consumed = 0;
    c.convert(in.data(), kL, out.data(), 10 * kL, 2048, &consumed);
    c.convert(in.data() + kL, kL, out.data(), 200, 2048, &consumed);  // 56 pending
    // Room for exactly the pending 56: the same pass gathers the next whole
    // frame and converts it, so its output waits for the next call.
    EXPECT_EQ(c.convert(in.data() + 2 * kL, 2 * kL, out.data(), 56, 2048, &consumed), 56);
    // Two frames are offered but one is taken: its 256 outputs find no room left, which ends the
    // call before the second frame is started.
    EXPECT_EQ(consumed, kL);
    EXPECT_EQ(c.state.out_pending, 256);
    EXPECT_EQ(c.state.frame_fill, 0);
}

// Converts `in` (frames of `channels` samples, interleaved) in chunks of
// random sizes, draining all pending output at the end.
std::vector<int16_t> convertInChunks(Converter& c, const std::vector<int16_t>& in, int channels,
                                     bool planar, std::mt19937& rng) {
    const int frames = static_cast<int>(in.size()) / channels;
    std::vector<int16_t> planarIn;
    if (planar) {
        // Left samples fill the first half of planarIn and right samples the second, so this path
        // needs exactly two channels.
        planarIn.resize(in.size());
        for (int i = 0; i < frames; ++i) {
            planarIn[i] = in[2 * i];
            planarIn[frames + i] = in[2 * i + 1];
        }
    }
    std::vector<int16_t> out;
    int offered = 0;
    // The loop ends after three calls in a row that had room, had no input left to offer and gave
    // no output. A call with zero room proves nothing about pending output, so it sets the count
    // back to 0.
    for (int stall = 0; stall < 3;) {
        const int inCount = std::min(frames - offered, static_cast<int>(rng() % 400));
        const int room = static_cast<int>(rng() % 700);
        // The extra element keeps data() usable, and chunk.data() + 1 within bounds, when room is
        // 0.
        std::vector<int16_t> chunk(static_cast<size_t>(room * channels) + 1);
        rate_convert_io io;
        if (planar) {
            std::vector<int16_t> outR(static_cast<size_t>(room) + 1);
            io = {planarIn.data() + offered,
                  chunk.data(),
                  planarIn.data() + frames + offered,
                  outR.data(),
                  inCount,
                  room};
            rate_convert(&io, &c.state, 2048);
            for (int i = 0; i < io.out_count; ++i) {
                // Planar output is woven back into left, right order, so the result can be
                // compared directly with an interleaved conversion.
                out.push_back(chunk[i]);
                out.push_back(outR[i]);
            }
        } else {
            io = {in.data() + offered * channels,
                  chunk.data(),
                  channels == 2 ? in.data() + offered * 2 + 1 : nullptr,
                  channels == 2 ? chunk.data() + 1 : nullptr,
                  inCount,
                  room};
            rate_convert(&io, &c.state, 2048);
            // out_count is per channel, so stereo appends twice as many samples.
            out.insert(out.end(), chunk.begin(), chunk.begin() + io.out_count * channels);
        }
        // Only what the call took is counted; input it left behind is offered again by the next
        // round.
        offered += io.in_count;
        stall = (offered == frames && io.out_count == 0 && room > 0) ? stall + 1 : 0;
    }
    return out;
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. Set planar only with two channels.
struct ChunkCase {
    const char* name;
    int channels;
    bool planar;
};

class RandomChunks : public ::testing::TestWithParam<ChunkCase> {};

// The reference run is interleaved even for the planar case, because convertInChunks returns
// interleaved samples for both layouts. One rng supplies lengths, noise seeds and chunk sizes, so
// adding a rate pair changes the draws of those after it.
TEST_P(RandomChunks, GiveExactlyTheSamplesOfOneWholeConversion) {
    const ChunkCase& cc = GetParam();
    const int rates[][2] = {{8000, 16000},  {16000, 8000}, {44100, 48000}, {48000, 44100},
                            {48000, 16000}, {8000, 48000}, {11025, 22050}, {32000, 48000}};
    std::mt19937 rng(42);
    for (const auto& r : rates) {
        SCOPED_TRACE(testing::Message() << r[0] << " -> " << r[1]);
        const int frames = 5000 + static_cast<int>(rng() % 300);
        const std::vector<int16_t> in = noise(static_cast<size_t>(frames * cc.channels), rng());

        Converter whole(r[0], r[1], kL, cc.channels == 2, true, true);
        // The ten spare frames of room keep output from running out; otherwise the single call
        // could stop early and leave samples pending that the chunked run drains.
        const int room = frames * r[1] / r[0] + 10 * kL;
        std::vector<int16_t> expected(static_cast<size_t>(room * cc.channels));
        int consumed = 0;
        const int n = whole.convert(in.data(), frames, expected.data(), room, 2048, &consumed);
        ASSERT_EQ(consumed, frames);
        expected.resize(static_cast<size_t>(n * cc.channels));

        Converter chunked(r[0], r[1], kL, cc.channels == 2, !cc.planar, !cc.planar);
        EXPECT_EQ(convertInChunks(chunked, in, cc.channels, cc.planar, rng), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, RandomChunks,
                         ::testing::Values(ChunkCase{"mono", 1, false},
                                           ChunkCase{"stereoInterleaved", 2, false},
                                           ChunkCase{"stereoPlanar", 2, true}),
                         [](const auto& layout) { return std::string(layout.param.name); });

// The outputs may differ from the input level by 50, which is 0.5 percent of 10000. Early outputs
// are left out because their filter window still reaches back before the first input sample.
TEST(Streaming, ConstantInputKeepsItsLevelAtUnityGain) {
    const int pairs[][2] = {{8000, 48000},  {16000, 48000}, {8000, 16000},
                            {16000, 16000}, {48000, 44100}, {48000, 32000},
                            {16000, 8000},  {48000, 16000}, {48000, 8000}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(testing::Message() << p[0] << " -> " << p[1]);
        Converter c(p[0], p[1], kL, false);
        const int frames = 30 * kL;
        // Six outputs per input covers the steepest pair, 8000 -> 48000.
        std::vector<int16_t> in(frames, 10000), out(static_cast<size_t>(frames * 6 + 10 * kL));
        const int n = c.convert(in.data(), frames, out.data(), static_cast<int>(out.size()), 2048);
        // A smaller filter_step means more taps and a longer settling time. With 33 taps at 48000
        // -> 16000, settled is 35 / 3 + 2 = 13 in whole numbers.
        const int taps = 5121 / c.state.filter_step;
        // Past the filter's reach from the first input sample.
        const int settled = (taps + 2) * p[1] / p[0] + 2;
        ASSERT_GT(n, settled + 100);
        for (int j = settled; j < n; ++j) {
            ASSERT_NEAR(out[j], 10000, 50) << "output " << j;
        }
    }
}

TEST(Streaming, ZeroGainIsSilence) {
    Converter c(16000, 48000, kL, true, true, true);
    const std::vector<int16_t> in = noise(2 * 10 * kL, 7);
    // The buffer starts as 1s, so a sample that was counted but not written fails just as a
    // non-zero output does.
    std::vector<int16_t> out(2 * 40 * kL, 1);
    const int n = c.convert(in.data(), 10 * kL, out.data(), 40 * kL, 0);
    ASSERT_GT(n, 0);
    for (int i = 0; i < 2 * n; ++i) ASSERT_EQ(out[i], 0) << i;
}

TEST(Streaming, InterleavedAndPlanarStereoAgree) {
    const std::vector<int16_t> in = noise(2 * 6 * kL, 11);
    std::vector<int16_t> left(6 * kL), right(6 * kL);
    for (int i = 0; i < 6 * kL; ++i) {
        left[i] = in[2 * i];
        right[i] = in[2 * i + 1];
    }
    // Only the input layout differs; both converters write planar output, so the buffers can be
    // compared as they are.
    Converter inter(48000, 16000, kL, true, true, false);
    Converter planar(48000, 16000, kL, true, false, false);
    std::vector<int16_t> aL(1000), aR(1000), bL(1000), bR(1000);
    rate_convert_io io1{in.data(), aL.data(), in.data() + 1, aR.data(), 6 * kL, 1000};
    rate_convert_io io2{left.data(), bL.data(), right.data(), bR.data(), 6 * kL, 1000};
    ASSERT_EQ(rate_convert(&io1, &inter.state, 2048), rate_convert(&io2, &planar.state, 2048));
    ASSERT_GT(io1.out_count, 0);
    // The whole vectors are compared, so the places past out_count must match as well.
    EXPECT_EQ(aL, bL);
    EXPECT_EQ(aR, bR);
    // Noise differs between the channels, so equal outputs would mean that one channel had been
    // used for both.
    EXPECT_NE(aL, aR);
}

// Interleaved channels need not share one block: each pointer walks its own
// buffer at stride 2, and the other places of those buffers stay untouched.
TEST(Streaming, InterleavedChannelsInSeparateBuffersAgree) {
    constexpr int16_t kUntouched = 0x5A5A;
    const int frames = 6 * kL;
    const std::vector<int16_t> in = noise(static_cast<size_t>(2 * frames), 12);
    std::vector<int16_t> leftIn(in.size(), kUntouched), rightIn(in.size(), kUntouched);
    for (int i = 0; i < frames; ++i) {
        leftIn[2 * i] = in[2 * i];
        // The right sample goes to an even place too, since the pointer passed below is
        // rightIn.data() and not one past it.
        rightIn[2 * i] = in[2 * i + 1];
    }
    // Five converted frames would give about 1920 outputs, so the room of 1000 runs out partway.
    // That is why the input counts are compared too.
    const int room = 1000;
    Converter together(16000, 48000, kL, true, true, true);
    Converter apart(16000, 48000, kL, true, true, true);
    std::vector<int16_t> out(2 * room), leftOut(2 * room, kUntouched),
        rightOut(2 * room, kUntouched);
    rate_convert_io a{in.data(), out.data(), in.data() + 1, out.data() + 1, frames, room};
    rate_convert_io b{leftIn.data(), leftOut.data(), rightIn.data(), rightOut.data(), frames, room};
    const int n = rate_convert(&a, &together.state, 2048);
    ASSERT_EQ(rate_convert(&b, &apart.state, 2048), n);
    ASSERT_GT(n, 0);
    EXPECT_EQ(b.in_count, a.in_count);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(leftOut[2 * i], out[2 * i]) << i;
        ASSERT_EQ(rightOut[2 * i], out[2 * i + 1]) << i;
        // The odd places belong to no channel here; a write through the wrong pointer or stride
        // would replace the marker.
        ASSERT_EQ(leftOut[2 * i + 1], kUntouched) << i;
        ASSERT_EQ(rightOut[2 * i + 1], kUntouched) << i;
    }
}

// rate_conv on frames in buffers of the caller's own, the input frame apart
// from the history window, gives what the streaming layer gives for the same
// frames in its work buffer.
TEST(Streaming, FrameConverterOnTheCallersOwnBuffers) {
    const int frames = 8;
    const std::vector<int16_t> in = noise(static_cast<size_t>(frames * kL), 13);
    Converter streaming(48000, 16000, kL, false);
    std::vector<int16_t> expected(static_cast<size_t>(frames * kL));
    const int n = streaming.convert(in.data(), frames * kL, expected.data(),
                                    static_cast<int>(expected.size()), 2048);
    expected.resize(static_cast<size_t>(n));

    // The history starts as 1s rather than zeros, so a conversion that relied on a cleared window
    // could show up as a difference.
    std::vector<int16_t> hist(3 * kL, 1), frame(kL), frameOut(10 * kL);
    rate_convert_state state{};
    rate_conv_params params{frame.data(), frameOut.data(), hist.data(), nullptr, nullptr, nullptr,
                            48000,        16000,           kL,          1,       0};
    std::vector<int16_t> got;
    for (int f = 0; f < frames; ++f) {
        // The pointers in params stay fixed, so each frame is copied into the same buffer. The
        // history and state carry over between calls, so the frames must come in order.
        std::copy(in.begin() + f * kL, in.begin() + (f + 1) * kL, frame.begin());
        // Only the opening frame is marked as first; marking a later one would break the
        // continuity that the streaming result has.
        params.first = f == 0 ? 1 : 0;
        const int produced = rate_conv(&params, &state, 2048);
        got.insert(got.end(), frameOut.begin(), frameOut.begin() + produced);
    }
    EXPECT_EQ(got, expected);
}

}  // namespace
