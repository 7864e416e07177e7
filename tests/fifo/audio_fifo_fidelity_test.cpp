// Conversion fidelity: whatever the block sizes of the pushes and reads, the
// FIFO yields exactly what converting the whole signal at once yields (after
// folding or widening). No sample is lost, duplicated or corrupted; only the
// converter's last partial frame stays inside it, as it does in the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fifo/fifo_reference.h"
#include "fifo/fifo_test_support.h"
#include "jov_audio_fifo.h"

namespace {

using fifotest::convertWhole;
using fifotest::expectedOutput;
using fifotest::Samples;

const unsigned int kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
const unsigned int kChannelPairs[][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};

struct Format {
    unsigned int inRate, inChannels, outRate, outChannels;
};

std::string formatName(const Format& f) {
    return "in" + std::to_string(f.inRate) + "x" + std::to_string(f.inChannels) + "_out" +
           std::to_string(f.outRate) + "x" + std::to_string(f.outChannels);
}

// A loud, busy signal: two tones and noise near full scale, so that the
// converter's saturation is reached too. Channels differ.
Samples makeSignal(unsigned int rate, unsigned int channels, double seconds, unsigned int seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-3000, 3000);
    const size_t frames = static_cast<size_t>(rate * seconds);
    Samples s(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        for (unsigned int c = 0; c < channels; ++c) {
            const double t = static_cast<double>(i) / rate;
            const double v = 21000 * std::sin(2 * M_PI * (440.0 + 300.0 * c) * t) +
                             9000 * std::sin(2 * M_PI * 3100.0 * t) + noise(rng);
            s[i * channels + c] = static_cast<short>(std::max(-32768.0, std::min(32767.0, v)));
        }
    }
    return s;
}

// Pushes `in` in the given block sizes (cycled), reading after each push a
// size taken from `readSizes` (cycled); then reads what is left.
Samples pushAndRead(AudioFifo& fifo, const Samples& in, const std::vector<unsigned int>& pushSizes,
                    const std::vector<unsigned int>& readSizes) {
    Samples out;
    Samples buf;
    Samples readBuf;
    size_t at = 0;
    size_t p = 0;
    size_t r = 0;
    while (at < in.size()) {
        const size_t n = std::min<size_t>(pushSizes[p++ % pushSizes.size()], in.size() - at);
        buf.assign(in.begin() + at, in.begin() + at + n);  // folding writes over it
        fifo.push(buf.data(), static_cast<unsigned int>(n));
        at += n;
        const unsigned int want = readSizes[r++ % readSizes.size()];
        readBuf.resize(want);
        const unsigned int got = fifo.read(readBuf.data(), want);
        EXPECT_LE(got, want);
        out.insert(out.end(), readBuf.begin(), readBuf.begin() + got);
    }
    for (;;) {
        readBuf.resize(4096);
        const unsigned int got = fifo.read(readBuf.data(), 4096);
        if (got == 0) break;
        out.insert(out.end(), readBuf.begin(), readBuf.begin() + got);
    }
    EXPECT_EQ(fifo.size(), 0u);
    return out;
}

void expectSameSamples(const Samples& actual, const Samples& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin());
    EXPECT_TRUE(diff.first == actual.end())
        << "first difference at sample " << (diff.first - actual.begin()) << ": " << *diff.first
        << " instead of " << *diff.second;
}

class AudioFifoFidelity : public ::testing::TestWithParam<Format> {};

TEST_P(AudioFifoFidelity, RandomBlocksYieldTheWholeSignalConverted) {
    const Format& f = GetParam();
    const unsigned int seed = f.inRate * 7 + f.outRate * 13 + f.inChannels * 3 + f.outChannels;
    const Samples in = makeSignal(f.inRate, f.inChannels, 0.25, seed);

    // Mostly small blocks (where a frame completes in few samples), some
    // larger than several frames. Stereo input is pushed in whole frames.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<unsigned int> small(1, 200);
    std::uniform_int_distribution<unsigned int> large(200, 3000);
    std::vector<unsigned int> pushSizes;
    std::vector<unsigned int> readSizes;
    for (int i = 0; i < 97; ++i) {
        unsigned int n = (i % 5 == 4) ? large(rng) : small(rng);
        if (f.inChannels == 2) n = 2 * ((n + 1) / 2);
        pushSizes.push_back(n);
        readSizes.push_back((i % 3 == 2) ? large(rng) : small(rng));
    }

    AudioFifo fifo;
    fifo.setInputFormat(f.inRate, f.inChannels);
    fifo.setOutputFormat(f.outRate, f.outChannels);
    const Samples out = pushAndRead(fifo, in, pushSizes, readSizes);
    const Samples expected = expectedOutput(in, f.inRate, f.inChannels, f.outRate, f.outChannels);
    if (f.inRate != f.outRate) {
        // Everything but the last partial frame came out.
        const double outPerIn = static_cast<double>(f.outRate) / f.inRate;
        const double inFrames = static_cast<double>(in.size()) / f.inChannels;
        const double outFrames = static_cast<double>(out.size()) / f.outChannels;
        EXPECT_GT(outFrames, (inFrames - 3 * 128) * outPerIn);
    }
    expectSameSamples(out, expected);
}

std::vector<Format> allFormats() {
    std::vector<Format> all;
    for (unsigned int in : kRates) {
        for (unsigned int out : kRates) {
            for (const auto& ch : kChannelPairs) all.push_back(Format{in, ch[0], out, ch[1]});
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(AllRatesAndChannels, AudioFifoFidelity, ::testing::ValuesIn(allFormats()),
                         [](const ::testing::TestParamInfo<Format>& c) {
                             return formatName(c.param);
                         });

// Fixed push sizes around the frame length, for the ratios where a frame's
// output is largest relative to its input (up-sampling), where a frame
// completes within a few samples of a push (down-sampling into the caller's
// buffer would overwrite unread input), and near 1.
struct FixedBlocks {
    Format format;
    unsigned int pushSize;
};

class AudioFifoFixedBlocks : public ::testing::TestWithParam<FixedBlocks> {};

TEST_P(AudioFifoFixedBlocks, EveryPushSizeYieldsTheWholeSignalConverted) {
    const FixedBlocks& c = GetParam();
    const Format& f = c.format;
    const Samples in = makeSignal(f.inRate, f.inChannels, 0.2, c.pushSize);
    AudioFifo fifo;
    fifo.setInputFormat(f.inRate, f.inChannels);
    fifo.setOutputFormat(f.outRate, f.outChannels);
    const Samples out = pushAndRead(fifo, in, {c.pushSize * f.inChannels}, {4096});
    expectSameSamples(out, expectedOutput(in, f.inRate, f.inChannels, f.outRate, f.outChannels));
}

std::vector<FixedBlocks> fixedCases() {
    const Format formats[] = {{16000, 1, 8000, 1},  {48000, 2, 16000, 2}, {8000, 1, 48000, 1},
                              {16000, 2, 48000, 2}, {44100, 2, 48000, 2}, {48000, 1, 44100, 1}};
    const unsigned int sizes[] = {1, 127, 128, 129, 160, 253, 513, 4096};
    std::vector<FixedBlocks> all;
    for (const Format& f : formats) {
        for (unsigned int s : sizes) all.push_back(FixedBlocks{f, s});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(AroundTheFrameLength, AudioFifoFixedBlocks,
                         ::testing::ValuesIn(fixedCases()),
                         [](const ::testing::TestParamInfo<FixedBlocks>& c) {
                             return formatName(c.param.format) + "_push" +
                                    std::to_string(c.param.pushSize);
                         });

// The exported downsample step hands its result back in the caller's buffer,
// never more samples than it was given, and never converts over input the
// engine has yet to read. Where the room suffices (`exact`) its successive
// results are the whole signal converted.
struct DownsampleStep {
    const char* name;
    unsigned int inRate, outRate, block;
    bool exact;
};

class AudioFifoDownsampleStep : public ::testing::TestWithParam<DownsampleStep> {};

TEST_P(AudioFifoDownsampleStep, ResultInTheCallersBufferWithinItsLength) {
    const DownsampleStep& c = GetParam();
    const Samples in = makeSignal(c.inRate, 1, 0.1, c.block);
    AudioFifo fifo;
    fifo.setInputFormat(c.inRate, 1);
    fifo.setOutputFormat(c.outRate, 1);
    const short kCanary = 0x5a5a;
    Samples out;
    Samples buf;
    for (size_t at = 0; at + c.block <= in.size(); at += c.block) {
        buf.assign(in.begin() + at, in.begin() + at + c.block);
        buf.insert(buf.end(), 256, kCanary);
        unsigned int count = c.block;
        AudioFifoTestPeer::downsample(fifo, buf.data(), count);
        ASSERT_LE(count, c.block);
        ASSERT_EQ(std::count(buf.begin() + c.block, buf.end(), kCanary), 256) << "at " << at;
        out.insert(out.end(), buf.begin(), buf.begin() + count);
    }
    EXPECT_GT(out.size(), 0u);
    if (c.exact) {
        const size_t whole = in.size() / c.block * c.block;
        expectSameSamples(
            out, convertWhole(Samples(in.begin(), in.begin() + whole), c.inRate, c.outRate, false));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioFifoDownsampleStep,
    ::testing::Values(DownsampleStep{"HalfIn160Blocks", 16000, 8000, 160, true},
                      DownsampleStep{"ThirdIn480Blocks", 48000, 16000, 480, true},
                      DownsampleStep{"NearOneInSingleSamples", 48000, 44100, 1, false},
                      DownsampleStep{"NearOneIn127Blocks", 48000, 44100, 127, false}),
    [](const ::testing::TestParamInfo<DownsampleStep>& c) { return c.param.name; });

// Scratch room is reused until a push needs more, then grows to fit it.
TEST(AudioFifoScratch, GrowsOnlyWhenAPushNeedsMoreRoom) {
    AudioFifo fifo;
    fifo.setOutputFormat(48000, 1);
    Samples in(4096, 100);
    fifo.push(in.data(), 160);
    const unsigned int first = AudioFifoTestPeer::scratchCapacity(fifo);
    EXPECT_GT(first, 0u);
    fifo.push(in.data(), 100);
    EXPECT_EQ(AudioFifoTestPeer::scratchCapacity(fifo), first);
    fifo.push(in.data(), 4096);
    EXPECT_GT(AudioFifoTestPeer::scratchCapacity(fifo), first);
}

}  // namespace
