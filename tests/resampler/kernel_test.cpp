// The frame kernels: worked values, positions per frame, saturation, the
// stereo kernel against the mono one, and the copy helpers.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "resampler/kernels/kernel_frame.h"
#include "resampler/reference_model.h"

namespace {

// Drives the frame kernels and copy helpers directly, without the streaming layer. KernelSetup
// builds a state whose read position sits in the middle third of a three-frame history; a kernel
// then writes outputs until the position passes the frame, returns their count and leaves the
// overshoot in in_pos and phase for the next call. Results are held against worked numbers,
// against referenceOutput, and between the mono and stereo kernels. The copy helpers are checked
// for overlap and strides.
constexpr int kL = 128;

// A frame of kL for a filter step, output gain and advance, its first output
// on the first sample of the current frame.
jov::resampler::KernelFrame kernelFrame(int32_t step, int16_t gain, int16_t incInt,
                                        int32_t incFrac) {
    jov::resampler::KernelFrame f(kL, step);
    f.setAdvance(incInt, incFrac);
    f.state.out_gain = gain;
    return f;
}

// 8000 -> 16000 as the FIFO runs it: step 461, 1 group + 3, gain 29491 * 1626 >> 11.
constexpr int16_t kFifoUpGain = 23414;

TEST(ResampleKernel, ConstantInputWorkedValues) {
    jov::resampler::KernelFrame k = kernelFrame(461, kFifoUpGain, 0, 1 << 24);
    std::fill(k.histL.begin(), k.histL.end(), 1000);
    ASSERT_EQ(resample_mono(&k.state), 256);
    for (int j = 0; j < 256; ++j) {
        ASSERT_EQ(k.outL[j], j % 2 == 0 ? 793 : 794) << "output " << j;
    }
}

TEST(ResampleKernel, LoneImpulseWorkedValues) {
    jov::resampler::KernelFrame k = kernelFrame(461, kFifoUpGain, 0, 1 << 24);
    k.histL[kL + 10] = 1024;
    ASSERT_EQ(resample_mono(&k.state), 256);
    EXPECT_EQ(k.outL[20], 731);  // phase 0 on the impulse
    EXPECT_EQ(k.outL[19], 509);  // half a sample before
    EXPECT_EQ(k.outL[21], 509);  // half a sample after
}

TEST(ResampleKernel, NoRemainderTermWithoutRemainderTaps) {
    // 3:2 down-sampling: 2 groups and no remainder, 16 taps per side.
    jov::resampler::KernelFrame k = kernelFrame(307, 19661, 1, 1 << 24);
    ASSERT_EQ(k.state.tap_groups, 2);
    ASSERT_EQ(k.state.tap_rem, 0);
    k.histL[kL + 17] = 30000;  // beyond the 16th forward tap of output 0
    k.histL[kL - 17] = 30000;  // beyond the 16th backward tap
    resample_mono(&k.state);
    EXPECT_EQ(k.outL[0], 0);
    k.histL[kL + 16] = 30000;  // the last forward tap does contribute
    k.state.cur_left = k.histL.data() + kL;
    k.state.in_pos = 0;
    k.state.phase = 0;
    resample_mono(&k.state);
    EXPECT_NE(k.outL[0], 0);
}

TEST(ResampleKernel, PositionsPerFrame) {
    // 16000 -> 8000: every output at phase 0, 64 per frame, in_pos back at 0.
    jov::resampler::KernelFrame down = kernelFrame(230, 14746, 2, 0);
    EXPECT_EQ(resample_mono(&down.state), 64);
    EXPECT_EQ(down.state.in_pos, 0);
    EXPECT_EQ(down.state.phase, 0);
    EXPECT_EQ(down.state.cur_left, down.histL.data() + kL);

    // 8000 -> 16000: phases alternate 0 and 2^24, 256 per frame.
    jov::resampler::KernelFrame up = kernelFrame(461, kFifoUpGain, 0, 1 << 24);
    EXPECT_EQ(resample_mono(&up.state), 256);
    EXPECT_EQ(up.state.in_pos, 0);
    EXPECT_EQ(up.state.phase, 0);

    // 1:6 up-sampling yields 768 or 769 outputs per frame.
    jov::resampler::KernelFrame six = kernelFrame(461, 29491, 0, (1 << 25) / 6);
    for (int frame = 0; frame < 6; ++frame) {
        const int n = resample_mono(&six.state);
        EXPECT_TRUE(n == 768 || n == 769) << n;
    }
}

TEST(ResampleKernel, FullScaleFollowingTheLobesSaturates) {
    for (int sign : {1, -1}) {
        jov::resampler::KernelFrame k = kernelFrame(461, 29491, 1, 0);
        for (int j = -11; j <= 11; ++j) {
            const int h = interp_filt[(j < 0 ? -j : j) * 461];
            k.histL[kL + 40 + j] = static_cast<int16_t>((h >= 0 ? 1 : -1) * sign * 32767);
        }
        resample_mono(&k.state);
        EXPECT_EQ(k.outL[40], sign > 0 ? 32767 : -32768);
    }
}

// Every filter step in the engine's range, random histories and phases, mono
// and stereo, against the loop-form model.
TEST(ResampleKernel, MatchesLoopModelForEveryStep) {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    std::uniform_int_distribution<int32_t> frac(0, (1 << 25) - 1);
    for (int32_t step = 40; step <= 461; ++step) {
        if (5121 % step == 0) continue;
        const int16_t gain = static_cast<int16_t>(rng() % 32768);
        const int16_t incInt = static_cast<int16_t>(step < 230 ? 2 + rng() % 5 : rng() % 2);
        // Up to 8 outputs per input sample keeps a frame's output within 10L.
        const int32_t incFrac =
            incInt == 0 ? (1 << 22) + frac(rng) % ((1 << 25) - (1 << 22)) : frac(rng);
        jov::resampler::KernelFrame k = kernelFrame(step, gain, incInt, incFrac);
        for (auto& v : k.histL) v = static_cast<int16_t>(sample(rng));
        for (auto& v : k.histR) v = static_cast<int16_t>(sample(rng));
        k.state.phase = frac(rng);
        const int32_t startPhase = k.state.phase;
        const int n = (step % 2 == 0) ? resample_stereo(&k.state) : resample_mono(&k.state);

        int32_t phase = startPhase;
        int pos = 0;
        for (int j = 0; j < n; ++j) {
            ASSERT_EQ(k.outL[j],
                      jovtest::referenceOutput(&k.histL[kL + pos], phase, step, k.state.tap_groups,
                                               k.state.tap_rem, gain))
                << "step " << step << " output " << j;
            if (step % 2 == 0) {
                ASSERT_EQ(k.outR[j],
                          jovtest::referenceOutput(&k.histR[kL + pos], phase, step,
                                                   k.state.tap_groups, k.state.tap_rem, gain))
                    << "step " << step << " right output " << j;
            }
            phase += incFrac;
            pos += incInt;
            if (phase >= (1 << 25)) {
                phase -= 1 << 25;
                ++pos;
            }
        }
        ASSERT_GE(pos, kL);
        ASSERT_LT(pos - incInt - 1, kL);
        EXPECT_EQ(k.state.phase, phase);
        EXPECT_EQ(k.state.in_pos, pos - kL);
    }
}

TEST(ResampleKernel, StereoChannelsEqualMonoOnTheSameHistory) {
    std::mt19937 rng(99);
    jov::resampler::KernelFrame stereo = kernelFrame(307, 20000, 1, 1 << 24);
    for (auto& v : stereo.histL) v = static_cast<int16_t>(rng());
    for (auto& v : stereo.histR) v = static_cast<int16_t>(rng());
    jov::resampler::KernelFrame monoL = kernelFrame(307, 20000, 1, 1 << 24);
    jov::resampler::KernelFrame monoR = kernelFrame(307, 20000, 1, 1 << 24);
    monoL.histL = stereo.histL;
    monoR.histL = stereo.histR;
    const int n = resample_stereo(&stereo.state);
    ASSERT_EQ(resample_mono(&monoL.state), n);
    ASSERT_EQ(resample_mono(&monoR.state), n);
    for (int j = 0; j < n; ++j) {
        ASSERT_EQ(stereo.outL[j], monoL.outL[j]) << j;
        ASSERT_EQ(stereo.outR[j], monoR.outL[j]) << j;
    }
    EXPECT_EQ(stereo.state.cur_right - stereo.histR.data(),
              stereo.state.cur_left - stereo.histL.data());
}

TEST(CopyHelpers, HistoryShiftMovesTwoThirdsIntact) {
    std::vector<int16_t> window(3 * kL);
    for (int i = 0; i < 3 * kL; ++i) window[i] = static_cast<int16_t>(i * 7 - 500);
    const std::vector<int16_t> before = window;
    // Source and destination overlap in the middle third, so a copy that overwrote samples before
    // reading them would fail here.
    src_copy(window.data() + kL, window.data(), 2 * kL);
    for (int i = 0; i < 2 * kL; ++i) ASSERT_EQ(window[i], before[kL + i]) << i;
    for (int i = 2 * kL; i < 3 * kL; ++i) ASSERT_EQ(window[i], before[i]) << i;
}

TEST(CopyHelpers, InterleavedStrides) {
    const int16_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int16_t dst[8] = {0};
    src_copy_interleaved(src + 1, dst, 4, 1, 0);  // odd samples, packed
    EXPECT_EQ(std::vector<int16_t>(dst, dst + 4), (std::vector<int16_t>{2, 4, 6, 8}));
    int16_t spread[8] = {0};
    src_copy_interleaved(src, spread + 1, 4, 0, 1);  // packed into odd places
    EXPECT_EQ(std::vector<int16_t>(spread, spread + 8),
              (std::vector<int16_t>{0, 1, 0, 2, 0, 3, 0, 4}));
    int16_t untouched[2] = {9, 9};
    src_copy_interleaved(src, untouched, 0, 1, 1);
    EXPECT_EQ(untouched[0], 9);
}

}  // namespace
