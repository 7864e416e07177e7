/*
 * Builds a WAV header at fixed offsets from the stream's rate, channel count and total file
 * length. Numbers are stored byte by byte, so neither host byte order nor alignment matters.
 */
#include "logpoint/wave_header.h"

#include <string.h>

namespace jov {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kBitsPerSample = 16;
constexpr uint32_t kBytesPerSample = kBitsPerSample / 8;
constexpr uint32_t kFormatChunkSize = 16;
// RIFF size of a file holding the header alone: everything after "RIFF" and its size.
constexpr uint32_t kEmptyRiffSize = kWaveHeaderSize - 8;

// The array type admits four-character literals; their terminator is not copied.
void putTag(uint8_t* at, const char (&tag)[5]) { memcpy(at, tag, 4); }

void putLe16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void putLe32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

void formatWaveHeader(uint8_t (&out)[kWaveHeaderSize], uint32_t sampleRate, uint32_t channels,
                      int32_t fileLength) {
    // The signed comparison also sends a negative length, such as ftell's -1 on failure, to the
    // empty sizes. A 1044-byte file gets RIFF size 1036 and data size 1000.
    const bool hasData = fileLength > static_cast<int32_t>(kWaveHeaderSize);
    const uint32_t riffSize = hasData ? static_cast<uint32_t>(fileLength) - 8 : kEmptyRiffSize;
    const uint32_t dataSize =
        hasData ? static_cast<uint32_t>(fileLength) - static_cast<uint32_t>(kWaveHeaderSize) : 0;

    putTag(out + 0, "RIFF");
    putLe32(out + 4, riffSize);
    putTag(out + 8, "WAVE");
    putTag(out + 12, "fmt ");
    putLe32(out + 16, kFormatChunkSize);
    putLe16(out + 20, kFormatPcm);
    putLe16(out + 22, static_cast<uint16_t>(channels));
    putLe32(out + 24, sampleRate);
    // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400, with 4 bytes per frame in
    // the next field.
    putLe32(out + 28, sampleRate * channels * kBytesPerSample);
    putLe16(out + 32, static_cast<uint16_t>(channels * kBytesPerSample));
    putLe16(out + 34, kBitsPerSample);
    putTag(out + 36, "data");
    putLe32(out + 40, dataSize);
}

}  // namespace jov
