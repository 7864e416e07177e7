// jovaudio-convert's output: for every input encoding and format pair, the WAV
// file it writes holds exactly what pushing the same samples through AudioFifo
// in 10 ms blocks yields, under a header that matches the file.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <limits>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "test_signal.h"
#include "tools/convert_test_support.h"

namespace {

using converttest::CommandResult;
using converttest::convertThroughFifo;
using converttest::readWav;
using converttest::runConvert;
using converttest::Samples;
using converttest::WavFile;

struct Case {
    const char* name;
    const char* fileName;
    int format;  // libsndfile format of the input
    unsigned int inRate, inChannels, outRate, outChannels;
};

// Frame counts that end neither on a 10 ms block nor on a converter frame.
constexpr double kSeconds = 1.237;

const Case kCases[] = {
    {"pcm16_48k_stereo_to_16k_mono", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 16000,
     1},
    {"pcm16_48k_stereo_to_16k_stereo", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2, 16000,
     2},
    {"pcm24_44k1_stereo_to_48k_stereo", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2, 48000,
     2},
    {"flac_8k_mono_to_48k_stereo", "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 8000, 1, 48000, 2},
    {"pcm16_22k05_mono_to_16k_mono", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 16000,
     1},
    {"pcm32_16k_stereo_to_8k_mono", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 16000, 2, 8000, 1},
    {"aiff_96k_mono_to_192k_mono", "in.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 96000, 1, 192000,
     1},
    {"pcm16_16k_mono_to_16k_stereo", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 1, 16000,
     2},
    {"pcm16_32k_stereo_unchanged", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 32000, 2, 32000, 2},
};

class ConvertOutputTest : public ::testing::TestWithParam<Case> {};

TEST_P(ConvertOutputTest, MatchesTheFifoSampleForSample) {
    const Case& c = GetParam();
    jovtest::TempDir dir;
    const unsigned int frames = static_cast<unsigned int>(c.inRate * kSeconds);
    const Samples in = converttest::makeSignal(c.inRate, c.inChannels, frames, 11);
    const std::string input = dir.file(c.fileName);
    converttest::writeAudioFile(input, c.format, c.inRate, c.inChannels, in);

    const CommandResult run =
        runConvert({input, dir.file("out.wav"), "--rate", std::to_string(c.outRate), "--channels",
                    std::to_string(c.outChannels)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // A valid set-up logs nothing, not even for pairs the FIFO's initial
    // 8000 Hz can't reach in one step.
    EXPECT_EQ(run.err, "");

    const WavFile wav = readWav(dir.file("out.wav"));
    ASSERT_TRUE(wav.valid) << wav.problem;
    EXPECT_EQ(wav.rate, c.outRate);
    EXPECT_EQ(wav.channels, c.outChannels);
    const Samples expected =
        convertThroughFifo(in, c.inRate, c.inChannels, c.outRate, c.outChannels);
    // Guard against a vacuous match: all but the converter's held frames came out.
    const double outFrames = static_cast<double>(frames) * c.outRate / c.inRate;
    EXPECT_GT(expected.size(), (outFrames - 2.0 * 128 * c.outRate / c.inRate) * c.outChannels);
    ASSERT_EQ(wav.samples.size(), expected.size());
    EXPECT_TRUE(wav.samples == expected);

    // The report gives the counts the file holds.
    const std::string outLine = std::to_string(wav.samples.size() / c.outChannels) + " frames (" +
                                std::to_string(wav.samples.size()) + " samples)";
    EXPECT_NE(run.out.find(outLine), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::to_string(frames) + " frames (" + std::to_string(in.size()) +
                           " samples)"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("time:"), std::string::npos) << run.out;
    // Nothing but the input and the output in the directory: no temporary left.
    EXPECT_EQ(converttest::listDirectory(dir.path()),
              (std::vector<std::string>{c.fileName, "out.wav"}));
}

INSTANTIATE_TEST_SUITE_P(Formats, ConvertOutputTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return std::string(param.param.name);
                         });

TEST(ConvertPassThrough, EqualFormatsGiveTheInputUnchanged) {
    jovtest::TempDir dir;
    const Samples in = converttest::makeSignal(44100, 2, 44100, 3);
    converttest::writeAudioFile(dir.file("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, in);
    // Defaults: the input's rate and channel count.
    const CommandResult run = runConvert({dir.file("in.wav"), dir.file("out.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const WavFile wav = readWav(dir.file("out.wav"));
    ASSERT_TRUE(wav.valid) << wav.problem;
    EXPECT_EQ(wav.rate, 44100u);
    EXPECT_EQ(wav.channels, 2u);
    EXPECT_TRUE(wav.samples == in);
}

// Mono at equal rates: the FIFO passes the samples through, so the file shows
// the conversion to 16 bits alone.
TEST(ConvertFloatInput, ScalesFullScaleTo32767AndClipsBeyond) {
    jovtest::TempDir dir;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> in = {0.0f, 0.5f,  -0.5f, 0.1f,  1.0f, -1.0f,
                                   1.5f, -1.5f, 4.0f,  -4.0f, nan};
    const Samples expected = {0,     16384,  -16384, 3277,   32767, -32767,
                              32767, -32768, 32767,  -32768, 0};
    for (const int encoding : {SF_FORMAT_FLOAT, SF_FORMAT_DOUBLE}) {
        converttest::writeFloatWav(dir.file("in.wav"), encoding, 16000, 1, in);
        const CommandResult run = runConvert({dir.file("in.wav"), dir.file("out.wav")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("float (converted to 16-bit)"), std::string::npos) << run.out;
        const WavFile wav = readWav(dir.file("out.wav"));
        ASSERT_TRUE(wav.valid) << wav.problem;
        EXPECT_TRUE(wav.samples == expected) << "encoding " << std::hex << encoding;
    }
}

// A full-scale square wave through Vorbis comes back with overshoot beyond
// full scale; it must clip, not wrap round to a blast of the opposite sign.
TEST(ConvertVorbisInput, OvershootClipsInsteadOfWrapping) {
    jovtest::TempDir dir;
    constexpr unsigned int kHalfPeriod = 40;
    std::vector<float> square(16000);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / kHalfPeriod) % 2 == 0 ? 1.0f : -1.0f;
    converttest::writeAudioFileFloat(dir.file("in.ogg"), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 16000, 1,
                                     square);
    const CommandResult run = runConvert({dir.file("in.ogg"), dir.file("out.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const WavFile wav = readWav(dir.file("out.wav"));
    ASSERT_TRUE(wav.valid) << wav.problem;
    ASSERT_EQ(wav.samples.size(), square.size());
    int clipped = 0, wrongSign = 0;
    for (size_t i = 4 * kHalfPeriod; i + 4 * kHalfPeriod < square.size(); ++i) {
        const size_t phase = i % kHalfPeriod;
        if (phase < 8 || phase > kHalfPeriod - 8) continue;  // near an edge
        if ((wav.samples[i] > 0) != (square[i] > 0)) ++wrongSign;
        if (wav.samples[i] == 32767 || wav.samples[i] == -32768) ++clipped;
    }
    EXPECT_EQ(wrongSign, 0);
    EXPECT_GT(clipped, 0);  // the overshoot is there, and was clipped
}

TEST(ConvertBuiltInSignal, WithoutInputConvertsTheTestSignalThroughTheFifo) {
    jovtest::TempDir dir;
    const CommandResult run =
        runConvert({dir.file("demo.wav"), "--rate", "16000", "--channels", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("built-in test signal"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("48000 Hz stereo, 144000 frames (288000 samples), 3.000 s"),
              std::string::npos)
        << run.out;

    const WavFile wav = readWav(dir.file("demo.wav"));
    ASSERT_TRUE(wav.valid) << wav.problem;
    EXPECT_EQ(wav.rate, 16000u);
    EXPECT_EQ(wav.channels, 1u);
    const Samples expected =
        convertThroughFifo(jovconvert::makeTestSignal(), jovconvert::TestSignal::kRate,
                           jovconvert::TestSignal::kChannels, 16000, 1);
    ASSERT_EQ(wav.samples.size(), expected.size());
    EXPECT_TRUE(wav.samples == expected);
    // 3 s less the converter's last frame: 1125 frames of 128, 1124 converted.
    EXPECT_EQ(wav.samples.size(), 1124u * 128 / 3 + 1);
}

TEST(ConvertTestSignal, IsASweepLeftAndAToneRightAtMinusSixDbfs) {
    const Samples s = jovconvert::makeTestSignal();
    ASSERT_EQ(s.size(), 2u * jovconvert::TestSignal::kFrames);
    int peakLeft = 0, peakRight = 0;
    for (size_t i = 0; i < s.size(); i += 2) {
        peakLeft = std::max(peakLeft, std::abs(static_cast<int>(s[i])));
        peakRight = std::max(peakRight, std::abs(static_cast<int>(s[i + 1])));
    }
    EXPECT_NEAR(peakLeft, 16384, 2);
    EXPECT_NEAR(peakRight, 16384, 2);
    // Faded in and out: silent at both ends.
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], 0);
    EXPECT_LE(std::abs(static_cast<int>(s[s.size() - 2])), 1);
    // The right channel's zero crossings: 2 per period of 1 kHz, over 1 s in the middle.
    int crossings = 0;
    for (size_t f = 48000; f < 96000; ++f)
        crossings += (s[2 * f + 1] >= 0) != (s[2 * f - 1] >= 0) ? 1 : 0;
    EXPECT_NEAR(crossings, 2000, 2);
    // The sweep's frequency rises: more crossings in its last second than its first.
    int early = 0, late = 0;
    for (size_t f = 1; f < 48000; ++f) early += (s[2 * f] >= 0) != (s[2 * f - 2] >= 0) ? 1 : 0;
    for (size_t f = 96001; f < 144000; ++f) late += (s[2 * f] >= 0) != (s[2 * f - 2] >= 0) ? 1 : 0;
    EXPECT_GT(late, 10 * early);
}

}  // namespace
