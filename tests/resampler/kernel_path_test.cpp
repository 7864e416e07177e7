// Which path the vector kernels take for the frames of each rate pair, and
// the shape dispatcher that runs the phase-class path: a plan that stops
// serving its frames, or a shape that runs another shape's kernel, fails
// here even though every path computes the portable kernel's outputs.
#include "resampler/kernels/kernel_path.h"

#include <gtest/gtest.h>

#include <vector>

#include "jov_rate_convert.h"
#include "resampler/kernels/coeff_bank.h"
#include "resampler/kernels/kernel_frame.h"
#include "resampler/kernels/resample_portable.h"

namespace {

using jov::resampler::KernelPath;

struct PathCase {
    int inRate;
    int outRate;
    int channels;
    int frameLen;
    KernelPath path;
    // The first frame's, where it differs: up-sampling by 3 starts on the
    // grid (phase 0), where its drift of one unit per period would move the
    // classes' rows, and takes the windows once.
    KernelPath first = path;
};

// The first eight frames after the priming one, walked as the streaming
// layer walks them, take the case's path.
TEST(KernelPath, EachRatePairTakesItsPathOnEveryFrame) {
    constexpr KernelPath kClasses = KernelPath::kPhaseClasses;
    constexpr KernelPath kWindows = KernelPath::kWindows;
    constexpr KernelPath kLoop = KernelPath::kFrameLoop;
    const PathCase cases[] = {
        // The six benchmark tasks.
        {8000, 16000, 1, 128, kClasses},
        {16000, 8000, 1, 128, kClasses},
        {48000, 16000, 1, 128, kClasses},
        {16000, 48000, 1, 128, kClasses, kWindows},
        {44100, 48000, 2, 128, kWindows},
        {48000, 44100, 2, 128, kWindows},
        // The same pairs in the other channel count and other frame lengths.
        {8000, 16000, 2, 128, kClasses},
        {48000, 16000, 2, 480, kClasses},
        {16000, 48000, 2, 160, kClasses, kWindows},
        {44100, 48000, 1, 128, kWindows},
        {48000, 44100, 1, 441, kWindows},
        {44100, 48000, 2, 16, kWindows},
        // Equal rates, 3 : 2, 2 : 3, 3 : 4 and down-sampling by 4.
        {48000, 48000, 1, 128, kClasses},
        {48000, 32000, 2, 128, kClasses},
        {32000, 48000, 1, 128, kClasses, kWindows},
        {24000, 32000, 1, 128, kClasses},
        {32000, 8000, 1, 128, kClasses},
        // Up-sampling by 6 has 9 to 16 taps and repeats after 6 outputs.
        {8000, 48000, 1, 128, kWindows},
        {44100, 32000, 1, 128, kWindows},
        // Down-sampling by 6 (D = 6) and other ratios with more than 16 taps.
        {48000, 8000, 1, 128, kLoop},
        {44100, 16000, 2, 128, kLoop},
        {44100, 22050, 1, 128, kClasses},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate << ", " << c.channels
                                        << " channels, frames of " << c.frameLen);
        jov::resampler::KernelFrame f =
            jov::resampler::KernelFrame::forPair(c.inRate, c.outRate, c.frameLen);
        f.startAt(0, 0);
        // Banks of their own: the shared arena may be full when this runs.
        const jov::resampler::OwnedCoeffBank owned(f.state.filter_step);
        const jov::resampler::CoeffBank* bank = &owned.bank();
        for (int frame = 0; frame < 8; ++frame) {
            EXPECT_STREQ(kernelPathName(jov::resampler::choosePath(&f.state, bank)),
                         kernelPathName(frame == 0 ? c.first : c.path))
                << "frame " << frame;
            if (c.channels == 2) {
                jov::resampler::resampleStereoPortable(&f.state);
            } else {
                jov::resampler::resampleMonoPortable(&f.state);
            }
        }
    }
}

// What a vector kernel cannot serve goes to the portable kernel; a bank of
// another step, or none, still leaves the other paths to the state.
TEST(KernelPath, StatesOutsideTheVectorPathsGoToThePortableKernel) {
    jov::resampler::KernelFrame f = jov::resampler::KernelFrame::forPair(48000, 16000, 128);
    f.startAt(0, 0);
    const jov::resampler::OwnedCoeffBank owned(f.state.filter_step);
    const jov::resampler::CoeffBank* bank = &owned.bank();
    EXPECT_EQ(jov::resampler::choosePath(&f.state, bank), KernelPath::kPhaseClasses);
    EXPECT_EQ(jov::resampler::choosePath(&f.state, nullptr), KernelPath::kPhaseClasses);

    jov::resampler::KernelFrame otherTaps = f;
    otherTaps.state.tap_rem = static_cast<int16_t>(otherTaps.state.tap_rem + 1);
    EXPECT_EQ(jov::resampler::choosePath(&otherTaps.state, bank), KernelPath::kPortable);
    jov::resampler::KernelFrame offGrid = f;
    offGrid.state.phase = jov::resampler::kPhaseOne;
    EXPECT_EQ(jov::resampler::choosePath(&offGrid.state, bank), KernelPath::kPortable);

    // The windows need the step's own bank; without one the frame loop
    // gathers the rows.
    jov::resampler::KernelFrame up = jov::resampler::KernelFrame::forPair(44100, 48000, 128);
    up.startAt(0, 0);
    const jov::resampler::OwnedCoeffBank upOwned(up.state.filter_step);
    const jov::resampler::CoeffBank* upBank = &upOwned.bank();
    EXPECT_EQ(jov::resampler::choosePath(&up.state, upBank), KernelPath::kWindows);
    EXPECT_EQ(jov::resampler::choosePath(&up.state, nullptr), KernelPath::kFrameLoop);
    EXPECT_EQ(jov::resampler::choosePath(&up.state, bank), KernelPath::kFrameLoop);
}

// Records which instantiation the dispatcher ran.
struct ShapeProbe {
    int period = 0;
    int stride = 0;
    template <int kPeriod, int kStride>
    int32_t apply() {
        period = kPeriod;
        stride = kStride;
        return 1;
    }
    int32_t refused() const { return -1; }
};

TEST(ShapeDispatch, RunsEachServedShapeAsItselfAndRefusesTheRest) {
    for (int period = 1; period <= 6; ++period) {
        for (int stride = 0; stride <= 6; ++stride) {
            ShapeProbe probe;
            const int32_t result = jov::resampler::dispatchShape(period, stride, probe);
            const bool served = jov::resampler::servedShapeIndex(period, stride) >= 0;
            SCOPED_TRACE(testing::Message() << "P " << period << ", D " << stride);
            if (served) {
                EXPECT_EQ(result, 1);
                EXPECT_EQ(probe.period, period);
                EXPECT_EQ(probe.stride, stride);
            } else {
                EXPECT_EQ(result, -1);
                EXPECT_EQ(probe.period, 0);
            }
        }
    }
    EXPECT_EQ(jov::resampler::kServedShapeCount, 10);
}

// The planner plans only shapes the dispatcher runs: every frame of every
// common pair that takes the phase classes has a served shape.
TEST(ShapeDispatch, EveryPlannedShapeIsServed) {
    const int rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    int planned = 0;
    for (int in : rates) {
        for (int out : rates) {
            jov::resampler::KernelFrame f = jov::resampler::KernelFrame::forPair(in, out, 128);
            f.startAt(0, 0);
            const jov::resampler::OwnedCoeffBank owned(f.state.filter_step);
            const jov::resampler::CoeffBank* bank = &owned.bank();
            for (int frame = 0; frame < 4; ++frame) {
                jov::resampler::PhaseClassPlan plan;
                if (jov::resampler::choosePath(&f.state, bank, &plan) ==
                    KernelPath::kPhaseClasses) {
                    EXPECT_GE(jov::resampler::servedShapeIndex(plan.period, plan.stride), 0)
                        << in << " -> " << out;
                    ++planned;
                }
                jov::resampler::resampleMonoPortable(&f.state);
            }
        }
    }
    EXPECT_GT(planned, 0);
}

}  // namespace
