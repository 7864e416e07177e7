// The sample data a WAV file's header declares, read from the header itself.
// libsndfile shortens the length of a regular file whose data chunk claims
// more than the file holds, and says so only in its log; comparing the
// declared size with the file's size tells a file cut short from a whole one.
#ifndef JOVAUDIO_CONVERT_WAV_DATA_CHUNK_H
#define JOVAUDIO_CONVERT_WAV_DATA_CHUNK_H

#include <stdint.h>

namespace jovconvert {

struct WavDataChunk {
    uint64_t offset = 0;         // where the samples start in the file
    uint64_t declaredBytes = 0;  // the data chunk's size (for RF64 the ds64 chunk's)
    // Writers that can't seek back to their header (sox writing to a pipe,
    // for one, puts 0x7ffff000) leave a placeholder near or at the 32-bit
    // limit in the data chunk's size. Such a size promises nothing: the data
    // runs to the end of the file, which is how libsndfile reads it.
    bool placeholderSize = false;
    // The fmt chunk's block alignment: the bytes of one frame for PCM, float,
    // A-law and mu-law samples, of one coded block for ADPCM and GSM.
    unsigned int blockAlign = 0;
    // The frame count a fact chunk before the data declares (for RF64 the
    // ds64 chunk's when the fact chunk defers to it), -1 without one.
    // Block-coded samples (ADPCM, GSM) fill their last block with padding;
    // this count says where the audio ends.
    int64_t declaredFrames = -1;
};

// Walks the chunks of a RIFF, RIFX or RF64 WAVE header in `fd` (read with
// pread, from offset 0) up to the data chunk, noting the fmt and fact chunks. False when the file
// holds no such header or no data chunk within its `fileSize` bytes.
bool readWavDataChunk(int fd, uint64_t fileSize, WavDataChunk& chunk);

}  // namespace jovconvert

#endif  // JOVAUDIO_CONVERT_WAV_DATA_CHUNK_H
