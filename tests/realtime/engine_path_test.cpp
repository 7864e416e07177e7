// The conversion engine on the audio path: rate_convert, rate_conv and every
// kernel variant of this build, at every pair of the common rates, mono and
// stereo, compute only.
#include <string>
#include <vector>

#include "realtime/path_check.h"
#include "resampler/converter_fixture.h"
#include "resampler/kernels/resample_kernels.h"

namespace jovtest {
namespace {

constexpr int kFrameLen = 128;
// Nine rates give 81 ordered pairs; the tests skip the 9 equal ones, which leaves 72, each run in
// mono and in stereo.
constexpr int kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr int kFifoGain = 1626;

std::string pairName(const char* call, int in, int out, bool stereo) {
    return std::string(call) + " " + std::to_string(in) + "->" + std::to_string(out) +
           (stereo ? " stereo" : " mono");
}

// A repeatable test signal between -10000 and 9999. The subtraction is done in size_t and wraps
// below zero, and the cast to 16 bits brings the negative value back: i = 0 gives -10000, i = 1
// gives -2081, i = 2 gives 5838.
std::vector<int16_t> signal(size_t samples) {
    std::vector<int16_t> s(samples);
    for (size_t i = 0; i < samples; ++i) s[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
    return s;
}

using EnginePath = RealTimeTest;

// 10 ms blocks through the streaming layer, as the FIFO feeds it.
TEST_F(EnginePath, RateConvertComputesOnlyAtEveryRatePair) {
    // Collects the result of every pair, so one broken promise doesn't stop the remaining pairs
    // from running.
    Verdicts verdicts;
    for (int in : kRates) {
        for (int out : kRates) {
            if (in == out) continue;
            for (bool stereo : {false, true}) {
                const int channels = stereo ? 2 : 1;
                // Made anew for each case and outside check.run, so no stream state carries over
                // and the set-up isn't part of the checked call.
                Converter converter(in, out, kFrameLen, stereo, stereo, stereo);
                // Whole samples per 10 ms: 44100 Hz stereo gives 441 * 2 = 882, while 11025 Hz
                // rounds down to 110 per channel.
                const std::vector<int16_t> block = signal(static_cast<size_t>(in / 100 * channels));
                // Room for 10 ms of output plus ten frames, since the converter's frames don't
                // line up with the blocks: 480 + 1280 = 1760 samples per channel at 48000 Hz.
                std::vector<int16_t> output(
                    static_cast<size_t>((out / 100 + 10 * kFrameLen) * channels));
                PathCheck check(mProbe, pairName("rate_convert", in, out, stereo), kComputesOnly);
                for (int step = 0; step < kWarmUpSteps + kProbedSteps; ++step) {
                    if (step == kWarmUpSteps) check.probing();
                    check.run([&] {
                        // Both lengths are per channel, so the interleaved buffer's size is
                        // divided by the channel count.
                        converter.convert(block.data(), in / 100, output.data(),
                                          static_cast<int>(output.size()) / channels, kFifoGain);
                    });
                }
                verdicts.add(check);
            }
        }
    }
    EXPECT_TRUE(verdicts.allKept());
}

// One frame at a time through rate_conv, with each kernel variant this CPU
// runs in turn as the one resample_mono and resample_stereo use.
TEST_F(EnginePath, RateConvAndEveryKernelComputeOnlyAtEveryRatePair) {
    Verdicts verdicts;
    const jov::resampler::KernelList kernels = jov::resampler::availableKernels();
    for (int k = 0; k < kernels.count; ++k) {
        const jov::resampler::ResampleKernel* kernel = kernels.items[k];
        // The override is global and stays for all pairs of this kernel, until the next one
        // replaces it.
        jov::resampler::overridePreferredKernelForTest(kernel);
        for (int in : kRates) {
            for (int out : kRates) {
                if (in == out) continue;
                for (bool stereo : {false, true}) {
                    std::vector<int16_t> frameLeft = signal(kFrameLen),
                                         frameRight = signal(kFrameLen);
                    // The steepest rise, 8000 to 48000, makes 6 * 128 = 768 samples of a frame,
                    // well within these 1280.
                    std::vector<int16_t> outLeft(10 * kFrameLen), outRight(10 * kFrameLen);
                    std::vector<int16_t> histLeft(3 * kFrameLen), histRight(3 * kFrameLen);
                    rate_conv_params params{};
                    params.in_left = frameLeft.data();
                    params.out_left = outLeft.data();
                    params.hist_left = histLeft.data();
                    params.in_right = frameRight.data();
                    params.out_right = outRight.data();
                    params.hist_right = histRight.data();
                    params.in_rate = in;
                    params.out_rate = out;
                    params.frame_len = kFrameLen;
                    params.stereo = stereo ? 1 : 0;
                    // State and history live across all steps of one case and start from zero, so
                    // each case is a stream of its own.
                    rate_convert_state state;
                    memset(&state, 0, sizeof(state));
                    const std::string what =
                        pairName("rate_conv", in, out, stereo) + ", kernel " + kernel->name;
                    PathCheck check(mProbe, what, kComputesOnly);
                    for (int step = 0; step < kWarmUpSteps + kProbedSteps; ++step) {
                        // Only step 0 is marked as the start of the stream; later calls carry on
                        // from the state and history left by the one before.
                        params.first = step == 0 ? 1 : 0;
                        if (step == kWarmUpSteps) check.probing();
                        check.run([&] { rate_conv(&params, &state, kFifoGain); });
                    }
                    verdicts.add(check);
                }
            }
        }
    }
    // Ends the override, which would otherwise hold the last kernel for later tests in the same
    // process.
    jov::resampler::overridePreferredKernelForTest(nullptr);
    EXPECT_TRUE(verdicts.allKept());
}

}  // namespace
}  // namespace jovtest
