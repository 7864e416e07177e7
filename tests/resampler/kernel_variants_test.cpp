// Every vector kernel variant of the build against the portable kernel: same
// outputs, same count, same state afterwards, nothing written beyond the
// outputs, with and without a coefficient bank; and the banks themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "resampler/kernels/coeff_bank.h"
#include "resampler/kernels/kernel_frame.h"
#include "resampler/kernels/resample_kernels.h"
#include "resampler/kernels/resample_portable.h"
#include "resampler/reference_model.h"

namespace {

using jov::resampler::availableKernels;
using jov::resampler::CoeffBank;
using jov::resampler::coeffBankFor;
using jov::resampler::KernelFrame;
using jov::resampler::KernelList;
using jov::resampler::OwnedCoeffBank;
using jov::resampler::preferredKernel;
using jov::resampler::ResampleKernel;

constexpr int32_t kPhaseOne = 1 << 25;

// Random advance with at most 8 outputs per input sample (a frame's output
// then fits 10L), random start, gain and history.
KernelFrame randomFrame(std::mt19937& rng, int frameLen, int32_t step) {
    KernelFrame f(frameLen, step);
    std::uniform_int_distribution<int32_t> frac(0, kPhaseOne - 1);
    const int16_t incInt = static_cast<int16_t>(step < 230 ? 1 + rng() % 6 : rng() % 2);
    f.setAdvance(incInt, incInt == 0 ? (1 << 22) + frac(rng) % (kPhaseOne - (1 << 22)) : frac(rng));
    f.state.out_gain = static_cast<int16_t>(rng());
    for (auto& v : f.histL) v = static_cast<int16_t>(rng());
    for (auto& v : f.histR) v = static_cast<int16_t>(rng());
    // Some outputs on the grid points that take the centre term.
    const int32_t phase = rng() % 4 == 0 ? 0 : frac(rng);
    f.startAt(static_cast<int16_t>(rng() % (incInt + 1)), phase);
    return f;
}

// Runs the variant on a copy of the frame and the portable kernel on another,
// and compares everything the kernels may write.
void expectSameAsPortable(const ResampleKernel& kernel, const KernelFrame& frame, bool stereo,
                          const CoeffBank* bank) {
    KernelFrame portable = frame;
    KernelFrame variant = frame;
    const int32_t expected = stereo ? jov::resampler::resampleStereoPortable(&portable.state)
                                    : jov::resampler::resampleMonoPortable(&portable.state);
    const int32_t got =
        stereo ? kernel.stereo(&variant.state, bank) : kernel.mono(&variant.state, bank);
    ASSERT_EQ(got, expected);
    ASSERT_EQ(variant.outL, portable.outL);
    ASSERT_EQ(variant.outR, portable.outR);
    EXPECT_EQ(variant.state.phase, portable.state.phase);
    EXPECT_EQ(variant.state.in_pos, portable.state.in_pos);
    EXPECT_EQ(variant.state.cur_left - variant.histL.data(),
              portable.state.cur_left - portable.histL.data());
    if (stereo) {
        EXPECT_EQ(variant.state.cur_right - variant.histR.data(),
                  portable.state.cur_right - portable.histR.data());
    }
    EXPECT_EQ(variant.histL, frame.histL);
    EXPECT_EQ(variant.histR, frame.histR);
}

std::vector<std::string> vectorVariantNames() {
    std::vector<std::string> names;
    const KernelList list = availableKernels();
    for (int i = 1; i < list.count; ++i) names.push_back(list.items[i]->name);
    return names;
}

const ResampleKernel& variantNamed(const std::string& name) {
    const KernelList list = availableKernels();
    for (int i = 0; i < list.count; ++i) {
        if (name == list.items[i]->name) return *list.items[i];
    }
    ADD_FAILURE() << "no variant " << name;
    return *list.items[0];
}

// Runs the portable kernel on the frame and checks every output against the
// loop model with the state's own step and tap counts, and where the walk
// ends.
void expectPortableMatchesTheLoopModel(KernelFrame f, bool stereo) {
    const rate_convert_state start = f.state;
    const int32_t step = start.filter_step;
    const int32_t n = stereo ? jov::resampler::resampleStereoPortable(&f.state)
                             : jov::resampler::resampleMonoPortable(&f.state);
    int32_t phase = start.phase;
    const int16_t* curL = start.cur_left;
    const int16_t* curR = start.cur_right;
    for (int32_t j = 0; j < n; ++j) {
        ASSERT_EQ(f.outL[static_cast<size_t>(j)],
                  jovtest::referenceOutput(curL, phase, step, start.tap_groups, start.tap_rem,
                                           start.out_gain))
            << "step " << step << " output " << j;
        if (stereo) {
            ASSERT_EQ(f.outR[static_cast<size_t>(j)],
                      jovtest::referenceOutput(curR, phase, step, start.tap_groups, start.tap_rem,
                                               start.out_gain))
                << "step " << step << " right output " << j;
        }
        phase += start.phase_inc_frac;
        curL += start.phase_inc_int;
        curR += start.phase_inc_int;
        if (phase >= kPhaseOne) {
            phase -= kPhaseOne;
            ++curL;
            ++curR;
        }
    }
    EXPECT_EQ(f.state.phase, phase);
    EXPECT_EQ(f.state.cur_left, curL - f.L);
}

// The exported kernels run the preferred variant, so the portable kernel, the
// reference of every other, is checked against the loop model here directly.
TEST(PortableKernel, MatchesTheLoopModelForEveryStep) {
    std::mt19937 rng(4321);
    for (int32_t step = 40; step <= 461; ++step) {
        for (bool stereo : {false, true}) {
            expectPortableMatchesTheLoopModel(randomFrame(rng, 128, step), stereo);
            if (HasFatalFailure()) return;
        }
    }
}

// The steps the portable kernel has a frame loop of its own for, with tap
// counts other than the step's: the kernel sums the taps the state names.
TEST(PortableKernel, FollowsTheStatesTapCountsAtItsFixedSteps) {
    struct Taps {
        int32_t step;
        int16_t groups;
        int16_t rem;
    };
    const Taps cases[] = {{461, 1, 2}, {461, 0, 7}, {423, 1, 3}, {307, 1, 7},
                          {230, 2, 5}, {154, 3, 1}, {77, 8, 1},  {77, 7, 0}};
    std::mt19937 rng(8);
    for (const Taps& taps : cases) {
        for (bool stereo : {false, true}) {
            KernelFrame f = randomFrame(rng, 128, taps.step);
            f.state.tap_groups = taps.groups;
            f.state.tap_rem = taps.rem;
            SCOPED_TRACE(testing::Message() << "step " << taps.step << ", " << taps.groups
                                            << " groups + " << taps.rem);
            expectPortableMatchesTheLoopModel(f, stereo);
            if (HasFatalFailure()) return;
        }
    }
}

class KernelVariant : public ::testing::TestWithParam<std::string> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KernelVariant);

// Every step of the engine's range, mono and stereo, from the step's bank and
// through the gather path, for frames of 128 and for the shortest frame the
// step allows (where the remainder taps cannot be padded to a full group).
// The banks are built here rather than taken from the bounded shared arena.
TEST_P(KernelVariant, MatchesPortableForEveryStep) {
    const ResampleKernel& kernel = variantNamed(GetParam());
    std::mt19937 rng(20240611);
    for (int32_t step = 40; step <= 461; ++step) {
        const int taps = 5121 / step;
        const OwnedCoeffBank owned(step);
        const CoeffBank& ownBank = owned.bank();
        const CoeffBank* bank = &ownBank;
        for (int frameLen : {128, taps < 16 ? 16 : taps}) {
            for (bool stereo : {false, true}) {
                SCOPED_TRACE(testing::Message() << "step " << step << " L " << frameLen
                                                << (stereo ? " stereo" : " mono"));
                const KernelFrame frame = randomFrame(rng, frameLen, step);
                expectSameAsPortable(kernel, frame, stereo, nullptr);
                expectSameAsPortable(kernel, frame, stereo, bank);
                if (HasFatalFailure()) return;
            }
        }
    }
}

// Full-scale histories: constant extremes, signs that follow the filter's
// lobes (the largest partial sums), and random extremes; every phase kind.
TEST_P(KernelVariant, MatchesPortableAtFullScale) {
    const ResampleKernel& kernel = variantNamed(GetParam());
    std::mt19937 rng(7);
    for (int32_t step : {40, 41, 77, 154, 230, 307, 423, 461}) {
        for (int pattern = 0; pattern < 4; ++pattern) {
            KernelFrame frame(128, step);
            frame.setAdvance(step < 230 ? 3 : 0, step < 230 ? 0 : 1 << 24);
            frame.state.out_gain = static_cast<int16_t>(pattern % 2 == 0 ? 32767 : -32768);
            const int taps = 5121 / step;
            for (int i = 0; i < 3 * 128; ++i) {
                int16_t v = pattern == 0 ? 32767 : -32768;
                if (pattern == 2) {
                    // Around the output at L + 40 (phase 0), signs of the lobes.
                    const int d = i > 168 ? i - 168 : 168 - i;
                    v = d > taps ? 0 : (interp_filt[d * step] >= 0 ? 32767 : -32768);
                } else if (pattern == 3) {
                    v = rng() % 2 ? 32767 : -32768;
                }
                frame.histL[static_cast<size_t>(i)] = v;
                frame.histR[static_cast<size_t>(i)] = static_cast<int16_t>(-1 - v);
            }
            for (int32_t phase : {0, 1, 1 << 16, (1 << 24) + 1, kPhaseOne - 1}) {
                SCOPED_TRACE(testing::Message()
                             << "step " << step << " pattern " << pattern << " phase " << phase);
                frame.startAt(0, phase);
                expectSameAsPortable(kernel, frame, false, coeffBankFor(step));
                expectSameAsPortable(kernel, frame, true, nullptr);
                if (HasFatalFailure()) return;
            }
        }
    }
}

// States the vector path does not serve (a step beyond the bank range, tap
// counts that do not belong to the step) go to the portable kernel; a table of
// the caller's is gathered from, never taken from a bank. All give the
// portable kernel's result.
TEST_P(KernelVariant, HandsUnusualStatesToThePortableKernel) {
    const ResampleKernel& kernel = variantNamed(GetParam());
    std::mt19937 rng(3);
    std::vector<int16_t> ownTable(5121);
    for (auto& v : ownTable) v = static_cast<int16_t>(rng() % 2001 - 1000);
    for (int variantCase = 0; variantCase < 3; ++variantCase) {
        KernelFrame frame = randomFrame(rng, 128, 461);
        if (variantCase == 0) {
            frame.state.filter_step = 520;  // 9 taps per side
            frame.state.tap_groups = 1;
            frame.state.tap_rem = 1;
        } else if (variantCase == 1) {
            frame.state.tap_rem = 2;  // 10 taps per side where the step has 11
        } else {
            frame.state.coeffs = ownTable.data();
        }
        SCOPED_TRACE(variantCase);
        expectSameAsPortable(kernel, frame, false, coeffBankFor(frame.state.filter_step));
        expectSameAsPortable(kernel, frame, true, coeffBankFor(frame.state.filter_step));
    }
}

// Several frames in a row, as the streaming layer runs them: the state one
// frame leaves is where the next starts.
TEST_P(KernelVariant, ConsecutiveFramesMatch) {
    const ResampleKernel& kernel = variantNamed(GetParam());
    std::mt19937 rng(11);
    for (int32_t step : {461, 423, 230, 154, 77}) {
        KernelFrame a = randomFrame(rng, 128, step);
        KernelFrame b = a;
        for (int k = 0; k < 6; ++k) {
            const int32_t n = jov::resampler::resampleMonoPortable(&a.state);
            ASSERT_EQ(kernel.mono(&b.state, coeffBankFor(step)), n);
            ASSERT_EQ(a.outL, b.outL) << "step " << step << " frame " << k;
            ASSERT_EQ(a.state.phase, b.state.phase);
            // The streaming layer shifts the history by L between frames.
            std::memmove(a.histL.data(), a.histL.data() + 128, 256 * sizeof(int16_t));
            for (int i = 256; i < 384; ++i) a.histL[i] = static_cast<int16_t>(rng());
            std::copy(a.histL.begin(), a.histL.end(), b.histL.begin());
        }
    }
}

// The advances of the up-sampling rates and of 48000->44100 (steps 461 and
// 423, which vector kernels may run several output positions at a time) and
// one that meets the grid now and then, on frame lengths that end a frame
// after every count of positions, from starts on and off the grid: each
// frame as the portable kernel computes it.
TEST_P(KernelVariant, UpSamplingAdvancesMatchAtEveryFrameEnd) {
    const ResampleKernel& kernel = variantNamed(GetParam());
    struct Advance {
        int32_t step;
        int16_t incInt;
        int32_t incFrac;
    };
    const Advance advances[] = {
        {461, 0, 1 << 24},        // 8000 -> 16000
        {461, 0, kPhaseOne / 3},  // 16000 -> 48000
        {461, 0, 30785863},       // 44100 -> 48000
        {423, 1, 2962083},        // 48000 -> 44100
        {461, 0, kPhaseOne - 1},  // barely up
        // On the grid every 64 outputs: within a run of four-position passes.
        {461, 0, 9 * (kPhaseOne / 64)},
    };
    std::mt19937 rng(99);
    for (const Advance& adv : advances) {
        // Built here: the shared arena may be full when this test runs.
        const OwnedCoeffBank owned(adv.step);
        const CoeffBank& ownBank = owned.bank();
        const CoeffBank* bank = &ownBank;
        for (int frameLen : {16, 17, 18, 19, 33, 128, 129, 130, 131}) {
            for (int32_t phase : {0, 1 << 24, 1, kPhaseOne - 1}) {
                for (int16_t inPos : {int16_t{0}, adv.incInt}) {
                    for (bool stereo : {false, true}) {
                        SCOPED_TRACE(testing::Message()
                                     << "step " << adv.step << " frac " << adv.incFrac << " L "
                                     << frameLen << " phase " << phase << " in_pos " << inPos
                                     << (stereo ? " stereo" : " mono"));
                        KernelFrame frame(frameLen, adv.step);
                        frame.setAdvance(adv.incInt, adv.incFrac);
                        frame.state.out_gain = static_cast<int16_t>(rng());
                        for (auto& v : frame.histL) v = static_cast<int16_t>(rng());
                        for (auto& v : frame.histR) v = static_cast<int16_t>(rng());
                        frame.startAt(inPos, phase);
                        expectSameAsPortable(kernel, frame, stereo, bank);
                        if (HasFatalFailure()) return;
                    }
                }
            }
        }
    }
}

// Advances that repeat after P = 1 to 4 outputs, exactly or with a small
// phase drift per period, which vector kernels may run one period class at a
// time: every tap count of the engine's range (its least step), from phases
// on and off the
// grid and from phases that a drift carries across a grid point within the
// frame, on frames of 128 and, for the longest filters, on frames long enough
// for lanes far apart.
TEST_P(KernelVariant, RepeatingAdvancesMatchForEveryStep) {
    const ResampleKernel& kernel = variantNamed(GetParam());
    struct Advance {
        int16_t incInt;
        int32_t incFrac;
    };
    const Advance advances[] = {
        {1, 0},                  // equal rates
        {2, 0},                  // 2 : 1
        {3, 0},                  // 3 : 1
        {4, 0},                  // 4 : 1
        {0, 1 << 24},            // 1 : 2
        {1, 1 << 24},            // 3 : 2
        {0, kPhaseOne / 3 + 1},  // 1 : 3, drift +1 per period
        {0, kPhaseOne / 3},      // drift -2 per period
        {0, 22369622},           // 2 : 3, drift +2
        {0, 1 << 23},            // 1 : 4
        {0, 3 << 23},            // 3 : 4
        {1, 5},                  // drift +5 per output
    };
    std::mt19937 rng(5150);
    for (const Advance& adv : advances) {
        for (int32_t step = 40; step <= 461; ++step) {
            const int32_t taps = 5121 / step;
            if (step > 40 && 5121 / (step - 1) == taps) continue;
            const OwnedCoeffBank owned(step);
            const CoeffBank& ownBank = owned.bank();
            const int32_t nearGrid = static_cast<int32_t>(rng() % 512) << 16;
            const int32_t phases[] = {0, static_cast<int32_t>(rng() % kPhaseOne),
                                      nearGrid == 0 ? 40 : nearGrid - 40, nearGrid + 40};
            const int32_t phase = phases[step % 4];
            // Frames of 128 leave the longest filters no room for lanes far
            // apart; those steps also get a longer frame. Frames of 137 end
            // a frame at another place within a block of lanes for every
            // stride; frames of 1000 take several blocks of lanes per copy of
            // the history and several copies (a sample of the steps).
            for (int frameLen : {128, 137, 300, 1000}) {
                if (frameLen == 300 && taps <= 40) continue;
                if (frameLen == 1000 && step % 7 != 0) continue;
                for (bool stereo : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << "advance " << adv.incInt << " + " << adv.incFrac << " step "
                                 << step << " L " << frameLen << " phase " << phase
                                 << (stereo ? " stereo" : " mono"));
                    KernelFrame frame(frameLen, step);
                    frame.setAdvance(adv.incInt, adv.incFrac);
                    frame.state.out_gain = static_cast<int16_t>(rng());
                    for (auto& v : frame.histL) v = static_cast<int16_t>(rng());
                    for (auto& v : frame.histR) v = static_cast<int16_t>(rng());
                    frame.startAt(static_cast<int16_t>(rng() % (adv.incInt + 1)), phase);
                    expectSameAsPortable(kernel, frame, stereo, &ownBank);
                    expectSameAsPortable(kernel, frame, stereo, nullptr);
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}

// Advances that repeat exactly (down-sampling by 3, up-sampling by 2), whose
// phase-class pairs the AVX2 kernel keeps from the first frame of a step and
// places on: frames of more steps and starting places than it has room for,
// in turn and twice over, each take their own.
TEST_P(KernelVariant, RepeatingFramesOfManyStepsInTurnMatch) {
    const ResampleKernel& kernel = variantNamed(GetParam());
#if defined(JOV_RESAMPLE_HAVE_X86)
    jov::resampler::resetAvx2ClassPairsForTest();
#endif
    struct Advance {
        int16_t incInt;
        int32_t incFrac;
    };
    std::mt19937 rng(31);
    for (int round = 0; round < 2; ++round) {
        for (const Advance adv : {Advance{3, 0}, Advance{0, 1 << 24}}) {
            for (int32_t step = 150; step < 158; ++step) {
                for (int32_t phase : {0, 1 << 24}) {
                    SCOPED_TRACE(testing::Message()
                                 << "round " << round << " step " << step << " frac " << adv.incFrac
                                 << " phase " << phase);
                    KernelFrame frame(128, step);
                    frame.setAdvance(adv.incInt, adv.incFrac);
                    frame.state.out_gain = 20000;
                    for (auto& v : frame.histL) v = static_cast<int16_t>(rng());
                    for (auto& v : frame.histR) v = static_cast<int16_t>(rng());
                    frame.startAt(0, phase);
                    const OwnedCoeffBank owned(step);
                    expectSameAsPortable(kernel, frame, round == 1, &owned.bank());
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, KernelVariant, ::testing::ValuesIn(vectorVariantNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             return param.param;
                         });

// The streaming layer's copies of every variant that brings its own: every
// length from 0 to 100 and some longer ones, from every alignment; the
// history step's overlapping move (dst before src by 1 to 40 samples); the
// split and merge of interleaved frames. Nothing is written outside the
// destination.
TEST(StreamCopies, VariantCopiesMatchOneByOneCopies) {
    const KernelList list = availableKernels();
    std::mt19937 rng(77);
    for (int i = 0; i < list.count; ++i) {
        const jov::resampler::StreamCopies* copies = list.items[i]->copies;
        if (copies == nullptr) continue;
        SCOPED_TRACE(list.items[i]->name);
        std::vector<size_t> lengths;
        for (size_t n = 0; n <= 100; ++n) lengths.push_back(n);
        for (size_t n : {127, 128, 129, 255, 256, 384, 1000}) lengths.push_back(n);
        for (size_t n : lengths) {
            const size_t at = n % 5;  // misaligns both ends
            std::vector<int16_t> src(2 * n + 16);
            for (auto& v : src) v = static_cast<int16_t>(rng());

            std::vector<int16_t> dst(n + 16, jov::resampler::kOutputSentinel);
            std::vector<int16_t> want = dst;
            std::copy(src.begin() + static_cast<ptrdiff_t>(at),
                      src.begin() + static_cast<ptrdiff_t>(at + n),
                      want.begin() + static_cast<ptrdiff_t>(at));
            copies->copy(src.data() + at, dst.data() + at, n);
            ASSERT_EQ(dst, want) << "copy of " << n;

            for (size_t back : {1, 2, 7, 8, 9, 31, 32, 33, 40}) {
                std::vector<int16_t> buf(2 * back + n + 8);
                for (auto& v : buf) v = static_cast<int16_t>(rng());
                std::vector<int16_t> moved = buf;
                for (size_t k = 0; k < n; ++k) moved[back + k] = moved[back + back + k];
                copies->copy(buf.data() + 2 * back, buf.data() + back, n);
                ASSERT_EQ(buf, moved) << "move of " << n << " by " << back;
            }

            std::vector<int16_t> left(n + 16, jov::resampler::kOutputSentinel);
            std::vector<int16_t> right = left;
            std::vector<int16_t> wantLeft = left;
            std::vector<int16_t> wantRight = left;
            for (size_t k = 0; k < n; ++k) {
                wantLeft[at + k] = src[at + 2 * k];
                wantRight[at + k] = src[at + 2 * k + 1];
            }
            copies->split(src.data() + at, left.data() + at, right.data() + at, n);
            ASSERT_EQ(left, wantLeft) << "split of " << n;
            ASSERT_EQ(right, wantRight) << "split of " << n;

            std::vector<int16_t> merged(2 * n + 16, jov::resampler::kOutputSentinel);
            std::vector<int16_t> wantMerged = merged;
            for (size_t k = 0; k < n; ++k) {
                wantMerged[at + 2 * k] = wantLeft[at + k];
                wantMerged[at + 2 * k + 1] = wantRight[at + k];
            }
            copies->merge(wantLeft.data() + at, wantRight.data() + at, merged.data() + at, n);
            ASSERT_EQ(merged, wantMerged) << "merge of " << n;
        }
    }
}

TEST(KernelSelection, ThePreferredVariantIsTheBestAvailable) {
    const KernelList list = availableKernels();
    ASSERT_GE(list.count, 1);
    EXPECT_STREQ(list.items[0]->name, "portable");
    EXPECT_EQ(&preferredKernel(), list.items[list.count - 1]);
    std::string names;
    for (int i = 0; i < list.count; ++i) names += std::string(" ") + list.items[i]->name;
    RecordProperty("variants", names);
#if defined(__x86_64__)
    EXPECT_GE(list.count, 2) << "every x86-64 CPU has SSE2";
#endif
}

TEST(BankLayout, RowsHoldTheTapsOfEachTableOffset) {
    for (int32_t step = 40; step <= 511; ++step) {
        const OwnedCoeffBank owned(step, jov::resampler::kOutputSentinel);
        const CoeffBank& bank = owned.bank();
        const std::vector<int16_t>& storage = owned.storage();
        const int taps = 5121 / step;
        ASSERT_EQ(bank.step, step);
        ASSERT_EQ(bank.taps, taps);
        ASSERT_EQ(bank.width % 8, 0);
        ASSERT_GE(bank.width, taps);
        ASSERT_LT(bank.width, taps + 8);
        ASSERT_EQ(bank.rows, storage.data());
        const bool reversed = bank.width == 16;
        ASSERT_EQ(storage.size(),
                  static_cast<size_t>((step + 1) * bank.width * (reversed ? 2 : 1)));
        ASSERT_EQ(bank.reversed != nullptr, reversed) << "step " << step;
        for (int32_t offset = 0; offset <= step; ++offset) {
            for (int k = 0; k < bank.width; ++k) {
                const int expected = k < taps ? interp_filt[offset + k * step] : 0;
                ASSERT_EQ(bank.row(offset)[k], expected)
                    << "step " << step << " offset " << offset << " tap " << k;
                if (reversed) {
                    ASSERT_EQ(bank.reversed[offset * 16 + 15 - k], expected)
                        << "step " << step << " reversed offset " << offset << " tap " << k;
                }
            }
        }
    }
}

// The shared banks as a fresh process has them: other tests of this program
// may have filled the arena already.
class SharedBanks : public ::testing::Test {
protected:
    void SetUp() override { jov::resampler::resetCoeffBanksForTest(); }
};

TEST_F(SharedBanks, AreBuiltOnceWithTheSameRows) {
    for (int32_t step : {77, 230, 461}) {
        const CoeffBank* bank = coeffBankFor(step);
        ASSERT_NE(bank, nullptr) << step;
        EXPECT_EQ(coeffBankFor(step), bank);
        const OwnedCoeffBank own(step);
        ASSERT_EQ(bank->width, own.bank().width);
        EXPECT_EQ(std::memcmp(bank->rows, own.bank().rows, own.storage().size() * sizeof(int16_t)),
                  0);
    }
}

TEST_F(SharedBanks, StepsOutsideTheRangeHaveNone) {
    EXPECT_EQ(coeffBankFor(39), nullptr);
    EXPECT_EQ(coeffBankFor(512), nullptr);
    EXPECT_EQ(coeffBankFor(0), nullptr);
    EXPECT_EQ(coeffBankFor(-5), nullptr);
}

// Threads asking for the same banks at once, each converting right away with
// whatever it got: every result exact, the banks built once.
TEST_F(SharedBanks, ConcurrentFirstUseIsExact) {
    std::vector<std::thread> threads;
    std::vector<int> failures(6, 0);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t, &failures] {
            std::mt19937 rng(static_cast<unsigned>(100 + t));
            for (int32_t step = 100; step < 106; ++step) {
                const KernelFrame frame = randomFrame(rng, 128, step);
                KernelFrame portable = frame;
                KernelFrame mine = frame;
                jov::resampler::resampleMonoPortable(&portable.state);
                resample_mono(&mine.state);
                if (portable.outL != mine.outL) ++failures[static_cast<size_t>(t)];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 6; ++t) EXPECT_EQ(failures[static_cast<size_t>(t)], 0) << "thread " << t;
    for (int32_t step = 100; step < 106; ++step) {
        const CoeffBank* bank = coeffBankFor(step);
        ASSERT_NE(bank, nullptr);
        EXPECT_EQ(bank->row(step)[0], interp_filt[step]);
    }
}

// The arena is bounded: asking for every step fills it, and the steps left
// without a bank still convert exactly (through the gather path).
TEST_F(SharedBanks, ArenaIsBoundedAndStepsWithoutABankStillConvert) {
    int withBank = 0;
    int32_t withoutBank = 0;
    for (int32_t step = 40; step <= 511; ++step) {
        if (coeffBankFor(step) != nullptr) {
            ++withBank;
        } else if (withoutBank == 0) {
            withoutBank = step;
        }
    }
    EXPECT_GE(withBank, 16);
    ASSERT_NE(withoutBank, 0) << "every step got a bank: the arena is not bounded";
    EXPECT_EQ(coeffBankFor(withoutBank), nullptr);
    std::mt19937 rng(8);
    const KernelFrame frame = randomFrame(rng, 128, withoutBank);
    expectSameAsPortable(preferredKernel(), frame, false, coeffBankFor(withoutBank));
    expectSameAsPortable(preferredKernel(), frame, true, coeffBankFor(withoutBank));
}

}  // namespace
