// A WAV file cut short (its header promises more samples than follow) is an
// error, not a shorter output that looks complete: as a regular file exactly
// as through a pipe, whose reader can't see the file's end coming.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "tools/convert_test_support.h"

namespace {

using converttest::CommandResult;
using converttest::hasMessageLine;
using converttest::runConvert;

struct CutCase {
    const char* name;
    int format;  // libsndfile format of the whole file
    unsigned int rate;
    unsigned int channels;
    unsigned int frames;  // in the whole file, and so in its header
    unsigned int bytesPerFrame;
    unsigned int keptFrames;  // whole frames left after the cut
    unsigned int strayBytes;  // and this much of the next one
};

const CutCase kCases[] = {
    {"pcm16_mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, 48000, 2, 1000, 0},
    {"pcm16_stereo_part_of_a_frame", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 22050, 4, 777, 3},
    {"pcm8_unsigned", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1, 8000, 1, 2500, 0},
    {"pcm24_stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 48000, 2, 9600, 6, 2400, 5},
    {"float_stereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 16000, 2, 16000, 8, 100, 0},
    {"mu_law", SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 1, 8000, 1, 10, 0},
    {"extensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 32000, 2, 32000, 4, 5000, 0},
    {"big_endian_rifx", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 16000, 1, 16000, 2, 4000,
     1},
    {"rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 48000, 2, 24000, 4, 6000, 0},
};

// Where the samples start: after the data chunk's id and size.
size_t dataOffset(const std::string& wav) {
    const size_t id = wav.find("data", 12);
    EXPECT_NE(id, std::string::npos);
    return id == std::string::npos ? wav.size() : id + 8;
}

std::string endedMessage(unsigned int kept, unsigned int promised) {
    return "the input ended after " + std::to_string(kept) + " of " + std::to_string(promised) +
           " frames";
}

class ConvertCutShortTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(ConvertCutShortTest, RegularFileFailsAsThroughAPipe) {
    const CutCase& c = GetParam();
    jovtest::TempDir work;
    const std::string whole = work.file("whole.wav");
    converttest::writeAudioFile(whole, c.format, c.rate, c.channels,
                                converttest::makeSignal(c.rate, c.channels, c.frames, 6));
    const std::string bytes = jovtest::readFile(whole);
    const size_t cut = dataOffset(bytes) + c.keptFrames * c.bytesPerFrame + c.strayBytes;
    ASSERT_LT(cut, bytes.size());
    jovtest::writeFile(whole, bytes.substr(0, cut));

    const CommandResult run = runConvert({whole, work.file("out.wav"), "--rate", "16000"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(hasMessageLine(run.err, endedMessage(c.keptFrames, c.frames))) << run.err;
    EXPECT_EQ(converttest::listDirectory(work.path()), std::vector<std::string>{"whole.wav"});
}

INSTANTIATE_TEST_SUITE_P(Encodings, ConvertCutShortTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CutCase>& param) {
                             return std::string(param.param.name);
                         });

// The same bytes give the same failure from a regular file and a named pipe,
// and neither leaves an output.
TEST(ConvertCutShort, SameFailureFromAFileAndAPipe) {
    jovtest::TempDir work;
    const std::string file = work.file("cut.wav");
    converttest::writeAudioFile(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1,
                                converttest::makeSignal(48000, 1, 48000, 8));
    const std::string cut = jovtest::readFile(file).substr(0, 44 + 2 * 1000);
    jovtest::writeFile(file, cut);
    const std::string fifo = work.file("cut.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    const CommandResult fromFile = runConvert({file, work.file("out.wav")});
    std::thread writer([&] { jovtest::writeFile(fifo, cut); });
    const CommandResult fromPipe = runConvert({fifo, work.file("out.wav")});
    writer.join();
    for (const CommandResult& run : {fromFile, fromPipe}) {
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.err, "jovaudio-convert: " + endedMessage(1000, 48000) + "\n");
    }
    EXPECT_FALSE(converttest::fileExists(work.file("out.wav")));
}

// Block-coded samples (ADPCM) come in blocks of many frames: the header gives
// their bytes, not their frames, and the file is refused by its bytes.
TEST(ConvertCutShort, RefusesBlockCodedSamplesByTheirBytes) {
    jovtest::TempDir work;
    const std::string file = work.file("adpcm.wav");
    converttest::writeAudioFile(file, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 16000, 1,
                                converttest::makeSignal(16000, 1, 16000, 9));
    const std::string bytes = jovtest::readFile(file);
    const size_t offset = dataOffset(bytes);
    const size_t kept = 1000;
    jovtest::writeFile(file, bytes.substr(0, offset + kept));

    const CommandResult run = runConvert({file, work.file("out.wav")});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(hasMessageLine(run.err, file + ": cut short: its header promises " +
                                            std::to_string(bytes.size() - offset) +
                                            " bytes of samples, the file holds " +
                                            std::to_string(kept)))
        << run.err;
    EXPECT_EQ(converttest::listDirectory(work.path()), std::vector<std::string>{"adpcm.wav"});
}

// A writer that could not seek back to its header (sox into a pipe) leaves a
// placeholder size there; the file, kept as it came, converts whole.
TEST(ConvertCutShort, ConvertsAFileWithAPlaceholderSize) {
    jovtest::TempDir work;
    const std::string file = work.file("streamed.wav");
    const converttest::Samples in = converttest::makeSignal(8000, 1, 4000, 10);
    converttest::writeAudioFile(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, in);
    std::string bytes = jovtest::readFile(file);
    ASSERT_EQ(bytes.compare(36, 4, "data"), 0);
    bytes.replace(4, 4, std::string("\x24\xf0\xff\x7f", 4));
    bytes.replace(40, 4, std::string("\x00\xf0\xff\x7f", 4));
    jovtest::writeFile(file, bytes);

    const CommandResult run = runConvert({file, work.file("out.wav"), "--quiet"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(converttest::readWav(work.file("out.wav")).samples, in);
}

}  // namespace
