// Block-coded WAV input (ADPCM): the last block's padding is no audio. The
// file's fact chunk declares its frames; the conversion ends there.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/convert_test_support.h"

namespace {

using converttest::Samples;

struct PaddingCase {
    const char* name;
    int encoding;
    unsigned int channels;
    unsigned int frames;     // written by libsndfile, which fills the last block
    int64_t factFrames;      // put in the fact chunk; -1: libsndfile's own count
    int64_t expectedFrames;  // converted; -1: all that libsndfile decodes
};

const PaddingCase kCases[] = {
    {"ima_mono", SF_FORMAT_IMA_ADPCM, 1, 16000, 16000, 16000},
    {"ima_stereo", SF_FORMAT_IMA_ADPCM, 2, 16000, 16000, 16000},
    {"ms_adpcm_mono", SF_FORMAT_MS_ADPCM, 1, 16000, 16000, 16000},
    {"ima_one_frame_into_the_last_block", SF_FORMAT_IMA_ADPCM, 1, 15256, 15256, 15256},
    // libsndfile counts the padding into its own fact chunk: nothing to cut.
    {"ima_libsndfile_fact", SF_FORMAT_IMA_ADPCM, 1, 16000, -1, -1},
    // A placeholder, or a count far before the last block, is no padding's end.
    {"ima_fact_zero", SF_FORMAT_IMA_ADPCM, 1, 16000, 0, -1},
    {"ima_fact_half", SF_FORMAT_IMA_ADPCM, 1, 16000, 8000, -1},
};

// The fact chunk's frame count replaced.
void setFactFrames(const std::string& path, uint32_t frames) {
    std::string bytes = jovtest::readFile(path);
    const size_t at = bytes.find("fact");
    ASSERT_NE(at, std::string::npos);
    for (int i = 0; i < 4; ++i) bytes[at + 8 + i] = static_cast<char>(frames >> (8 * i));
    jovtest::writeFile(path, bytes);
}

// What libsndfile decodes of the whole file, padding included.
Samples decodeAll(const std::string& path, unsigned int channels) {
    SF_INFO info;
    memset(&info, 0, sizeof(info));
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return {};
    Samples samples(static_cast<size_t>(info.frames) * channels);
    samples.resize(static_cast<size_t>(sf_readf_short(file, samples.data(), info.frames)) *
                   channels);
    sf_close(file);
    return samples;
}

class ConvertBlockPadding : public ::testing::TestWithParam<PaddingCase> {};

TEST_P(ConvertBlockPadding, EndsWhereTheFactChunkSays) {
    const PaddingCase& c = GetParam();
    jovtest::TempDir dir;
    const std::string in = dir.file("in.wav");
    converttest::writeAudioFile(in, SF_FORMAT_WAV | c.encoding, 16000, c.channels,
                                converttest::makeSignal(16000, c.channels, c.frames, 7));
    if (c.factFrames >= 0) setFactFrames(in, static_cast<uint32_t>(c.factFrames));
    const Samples decoded = decodeAll(in, c.channels);
    ASSERT_GT(decoded.size(), static_cast<size_t>(c.frames) * c.channels) << "no padding";

    // Equal rates: the FIFO passes the samples through unchanged.
    const converttest::CommandResult r = converttest::runConvert({in, dir.file("out.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const converttest::WavFile out = converttest::readWav(dir.file("out.wav"));
    ASSERT_TRUE(out.valid) << out.problem;
    const size_t expected =
        c.expectedFrames >= 0 ? static_cast<size_t>(c.expectedFrames) * c.channels : decoded.size();
    EXPECT_EQ(out.samples.size(), expected);
    EXPECT_EQ(out.samples, Samples(decoded.begin(), decoded.begin() + expected));
}

INSTANTIATE_TEST_SUITE_P(Encodings, ConvertBlockPadding, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PaddingCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
