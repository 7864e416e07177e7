// The 44-byte WAV header: its exact bytes, alone and in the files the logger
// writes.
#include "logpoint/wave_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "logpoint/log_point_fixture.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

// Builds the value byte by byte, so it depends neither on the byte order of the host nor on
// alignment. The casts come before the shifts because a byte of 128 or more shifted by 24 would
// overflow a signed int.
uint32_t le32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}
uint16_t le16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

// The header of an 8000 Hz mono file with 100 bytes of data, byte by byte.
// clang-format off
const uint8_t kMono8000With100Bytes[44] = {
    'R', 'I', 'F', 'F',  136, 0, 0, 0,        'W', 'A', 'V', 'E',  'f', 'm', 't', ' ',
    16, 0, 0, 0,         1, 0,   1, 0,        0x40, 0x1f, 0, 0,    0x80, 0x3e, 0, 0,
    2, 0,   16, 0,       'd', 'a', 't', 'a',  100, 0, 0, 0};
// clang-format on

TEST(WaveHeader, BytesOfAnEightKilohertzMonoFileWithData) {
    uint8_t header[jov::kWaveHeaderSize];
    // The last argument is the length of the whole file, header included. From 144 follow a RIFF
    // size of 144 - 8 = 136 and a data size of 144 - 44 = 100.
    jov::formatWaveHeader(header, 8000, 1, 144);
    EXPECT_EQ(std::vector<uint8_t>(header, header + 44),
              std::vector<uint8_t>(kMono8000With100Bytes, kMono8000With100Bytes + 44));
}

// The first three fields are the arguments of formatWaveHeader(), the others the values expected
// in the header.
struct HeaderCase {
    uint32_t sampleRate;
    uint32_t channels;
    // Signed, so a length past 2^31 arrives negative. Lengths below 44 count as 44, which gives
    // the sizes 36 and 0.
    int32_t fileLength;
    uint32_t riffSize;
    uint16_t channelField;
    // Sample rate * channels * 2 bytes, with the full channel count: 8000 * 65537 * 2 = 1048592000
    // still fits 32 bits.
    uint32_t byteRate;
    // Channels * 2, cut to 16 bits: 0x10001 channels give 0x20002, stored as 2.
    uint16_t blockAlign;
    uint32_t dataSize;
};

class WaveHeaderFields : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(WaveHeaderFields, SizesAndFormat) {
    const HeaderCase& c = GetParam();
    uint8_t header[jov::kWaveHeaderSize];
    jov::formatWaveHeader(header, c.sampleRate, c.channels, c.fileLength);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header), 4), "RIFF");
    EXPECT_EQ(le32(header + 4), c.riffSize);
    // Two neighbouring four-byte tags are checked at once; the space belongs to the second.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header + 8), 8), "WAVEfmt ");
    EXPECT_EQ(le32(header + 16), 16u);
    EXPECT_EQ(le16(header + 20), 1u);
    EXPECT_EQ(le16(header + 22), c.channelField);
    EXPECT_EQ(le32(header + 24), c.sampleRate);
    EXPECT_EQ(le32(header + 28), c.byteRate);
    EXPECT_EQ(le16(header + 32), c.blockAlign);
    EXPECT_EQ(le16(header + 34), 16u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header + 36), 4), "data");
    EXPECT_EQ(le32(header + 40), c.dataSize);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaveHeaderFields,
    ::testing::Values(
        // A fresh file, and one holding the header alone: the sizes of an empty file.
        HeaderCase{48000, 2, 0, 36, 2, 192000, 4, 0},  //
        HeaderCase{48000, 2, 44, 36, 2, 192000, 4, 0},
        HeaderCase{48000, 2, 45, 37, 2, 192000, 4, 1},
        HeaderCase{16000, 1, 44 + 32000, 36 + 32000, 1, 32000, 2, 32000},
        // A length past 2^31 reads as negative: the sizes of an empty file.
        HeaderCase{44100, 2, -2, 36, 2, 176400, 4, 0},
        // Only the low 16 bits of the channel count fit their field.
        HeaderCase{8000, 0x10001, 1000, 992, 1, 8000u * 0x10001u * 2u, 2, 956}),
    [](const ::testing::TestParamInfo<HeaderCase>& param) {
        const HeaderCase& c = param.param;
        // A test name may hold only letters, digits and underscores, so the sign is spelled out:
        // -2 becomes "minus2". The length is part of the name because the first three cases differ
        // in nothing else, and names must be unique.
        const std::string length = c.fileLength < 0 ? "minus" + std::to_string(-c.fileLength)
                                                    : std::to_string(c.fileLength);
        return std::to_string(c.sampleRate) + "Hz_" + std::to_string(c.channels) + "ch_" + length +
               "bytes";
    });

class WaveFileTest : public LogPointTest {};

TEST_F(WaveFileTest, HundredBytesAtEightKilohertzMonoMakeA144ByteFile) {
    const std::string path = file("mono.wav");
    const std::string data = patternBytes(100, 1);
    LogPoint* logger = logpoint_init();
    logpoint_set_filename(logger, path.c_str());
    // Name and header values have to be set before the first block, since a running writer refuses
    // both.
    logpoint_set_wave_header_info(logger, 8000, 1);
    logpoint_log_data(logger, data.data(), static_cast<unsigned>(data.size()));
    // Closing lets the writer finish the queue and the final header, so the file is complete when
    // it is read below. The pointer must not be used afterwards.
    logpoint_close(logger);

    const std::string expected =
        std::string(reinterpret_cast<const char*>(kMono8000With100Bytes), 44) + data;
    EXPECT_EQ(readFile(path), expected);
    EXPECT_TRUE(loggedTexts(kTag).empty());
}

TEST_F(WaveFileTest, FileWithoutDataHoldsTheEmptyHeader) {
    // The writer starts with the first block; a zero-byte block gives a file
    // with the header alone.
    const std::string path = file("empty.wav");
    LogPoint* logger = logpoint_init();
    logpoint_set_filename(logger, path.c_str());
    logpoint_set_wave_header_info(logger, 8000, 1);
    logpoint_log_data(logger, "", 0);
    logpoint_close(logger);

    const std::string contents = readFile(path);
    // Checked with ASSERT because the reads below go up to byte 43 and would run past the end of a
    // shorter file.
    ASSERT_EQ(contents.size(), 44u);
    const uint8_t* header = reinterpret_cast<const uint8_t*>(contents.data());
    EXPECT_EQ(le32(header + 4), 36u);
    EXPECT_EQ(le32(header + 40), 0u);
}

TEST_F(WaveFileTest, BlocksFollowTheHeaderInTheOrderLogged) {
    const std::string path = file("stereo.wav");
    LogPoint* logger = logpoint_init();
    logpoint_set_filename(logger, path.c_str());
    logpoint_set_wave_header_info(logger, 48000, 2);
    std::string data;
    for (unsigned i = 0; i < 50; ++i) {
        // The seed differs for each block, so a swapped, lost or repeated block changes the
        // contents. 1920 bytes are 480 stereo frames of 4 bytes.
        const std::string block = patternBytes(1920, i);
        // `block` is gone at the end of this pass, possibly before the writer gets to it, so the
        // logger has to hold a copy.
        logpoint_log_data(logger, block.data(), static_cast<unsigned>(block.size()));
        data += block;
    }
    logpoint_close(logger);

    const std::string contents = readFile(path);
    ASSERT_EQ(contents.size(), 44 + data.size());
    const uint8_t* header = reinterpret_cast<const uint8_t*>(contents.data());
    // 50 blocks of 1920 bytes are 96000 bytes of data, so this field holds 96036 and the file has
    // 96044 bytes.
    EXPECT_EQ(le32(header + 4), 36 + data.size());
    EXPECT_EQ(le32(header + 24), 48000u);
    EXPECT_EQ(le32(header + 40), data.size());
    EXPECT_EQ(contents.substr(44), data);
}

}  // namespace
}  // namespace jovtest
