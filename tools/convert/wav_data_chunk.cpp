/*
 * Steps from chunk header to chunk header with positioned reads, without loading sample data. What
 * the ds64, fmt and fact chunks say is noted until the data chunk turns up, where the byte and
 * frame counts are settled and the walk ends, so a fact chunk after it goes unseen. The first four
 * bytes choose the byte order and whether a ds64 chunk may supply 64-bit values.
 */
#include "wav_data_chunk.h"

#include <string.h>
#include <unistd.h>

namespace jovconvert {
namespace {

constexpr uint64_t kRiffHeaderBytes = 12;  // "RIFF", size, "WAVE"
constexpr uint64_t kChunkHeaderBytes = 8;  // id, size
constexpr uint32_t kSizeInDs64 = 0xffffffff;
// The ds64 chunk's RIFF and data sizes; its frame count follows.
constexpr size_t kDs64SizesBytes = 16;
// Placeholders start here: 0x7ffff000 (sox) and up to 0xffffffff.
constexpr uint64_t kFirstPlaceholder = 0x7ffff000;

uint32_t read32(const unsigned char* p, bool bigEndian) {
    if (bigEndian) {
        return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
               static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
    }
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t read16(const unsigned char* p, bool bigEndian) {
    return static_cast<uint16_t>(bigEndian ? p[0] << 8 | p[1] : p[0] | p[1] << 8);
}

uint64_t read64Le(const unsigned char* p) {
    return static_cast<uint64_t>(read32(p + 4, false)) << 32 | read32(p, false);
}

// A short read counts as failure. pread leaves the descriptor's file position alone, so a library
// reading through the same descriptor is not disturbed.
bool readAt(int fd, uint64_t offset, unsigned char* out, size_t bytes) {
    return pread(fd, out, bytes, static_cast<off_t>(offset)) == static_cast<ssize_t>(bytes);
}

}  // namespace

bool readWavDataChunk(int fd, uint64_t fileSize, WavDataChunk& chunk) {
    unsigned char riff[kRiffHeaderBytes];
    if (!readAt(fd, 0, riff, sizeof(riff)) || memcmp(riff + 8, "WAVE", 4) != 0) return false;
    const bool bigEndian = memcmp(riff, "RIFX", 4) == 0;
    const bool rf64 = memcmp(riff, "RF64", 4) == 0;
    if (!bigEndian && !rf64 && memcmp(riff, "RIFF", 4) != 0) return false;

    uint64_t ds64DataBytes = 0;
    uint64_t ds64Frames = 0;
    bool haveDs64 = false;
    bool haveDs64Frames = false;
    uint32_t factFrames = 0;
    bool haveFact = false;
    bool haveFmt = false;
    // Each step moves on by at least a chunk header, so the walk ends within
    // the file.
    for (uint64_t at = kRiffHeaderBytes; at + kChunkHeaderBytes <= fileSize;) {
        unsigned char header[kChunkHeaderBytes];
        if (!readAt(fd, at, header, sizeof(header))) return false;
        const uint32_t size = read32(header + 4, bigEndian);
        // A 5-byte chunk at offset 12 has its body at 20 and its successor at 26, pad byte
        // included; 64-bit offsets keep sizes near 4 GiB from wrapping.
        const uint64_t body = at + kChunkHeaderBytes;
        if (memcmp(header, "ds64", 4) == 0 && rf64) {
            // RIFF size, data size and frames, 64 bits each.
            unsigned char sizes[kDs64SizesBytes + 8];
            // A ds64 body of 16 to 23 bytes still gives the two sizes, just no frame count.
            haveDs64Frames = size >= sizeof(sizes);
            if (size < kDs64SizesBytes ||
                !readAt(fd, body, sizes, haveDs64Frames ? sizeof(sizes) : kDs64SizesBytes))
                return false;
            ds64DataBytes = read64Le(sizes + 8);
            if (haveDs64Frames) ds64Frames = read64Le(sizes + kDs64SizesBytes);
            haveDs64 = true;
        } else if (memcmp(header, "fact", 4) == 0) {
            // One too short to hold a count declares none.
            unsigned char frames[4];
            haveFact = size >= sizeof(frames) && readAt(fd, body, frames, sizeof(frames));
            if (haveFact) factFrames = read32(frames, bigEndian);
        } else if (memcmp(header, "fmt ", 4) == 0) {
            unsigned char format[14];  // tag, channels, rate, byte rate, block alignment
            if (size < sizeof(format) || !readAt(fd, body, format, sizeof(format))) return false;
            chunk.blockAlign = read16(format + 12, bigEndian);
            haveFmt = true;
        } else if (memcmp(header, "data", 4) == 0) {
            // The samples can't be divided into frames or blocks without the alignment, so fmt has
            // to come first.
            if (!haveFmt) return false;
            chunk.offset = body;
            if (haveFact) {
                // In RF64 an all-ones fact count defers to ds64; if that has no count, or one
                // beyond int64_t, declaredFrames is left as the caller passed it.
                if (!rf64 || factFrames != kSizeInDs64) {
                    chunk.declaredFrames = factFrames;
                } else if (haveDs64Frames && ds64Frames <= static_cast<uint64_t>(INT64_MAX)) {
                    chunk.declaredFrames = static_cast<int64_t>(ds64Frames);
                }
            }
            // An RF64 size other than all ones is taken as it stands; all ones without a ds64
            // chunk falls through and is marked as a placeholder.
            if (rf64 && size == kSizeInDs64 && haveDs64) {
                chunk.declaredBytes = ds64DataBytes;
            } else {
                chunk.declaredBytes = size;
                chunk.placeholderSize = size >= kFirstPlaceholder;
            }
            return true;
        }
        // Chunks are padded to an even length.
        at = body + size + (size & 1u);
    }
    // No data chunk header was found; blockAlign may already have been filled in.
    return false;
}

}  // namespace jovconvert
