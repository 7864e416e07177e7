// The 44-byte header of a WAV file of 16-bit PCM, all numbers little-endian.
#ifndef JOV_LOGPOINT_WAVE_HEADER_H
#define JOV_LOGPOINT_WAVE_HEADER_H

#include <stddef.h>
#include <stdint.h>

namespace jov {

constexpr size_t kWaveHeaderSize = 44;

// Fills `out` for a file of `fileLength` bytes, header included. A file no
// longer than the header gets the sizes of an empty one (RIFF 36, data 0).
// Only the low 16 bits of `channels` fit the header.
void formatWaveHeader(uint8_t (&out)[kWaveHeaderSize], uint32_t sampleRate, uint32_t channels,
                      int32_t fileLength);

}  // namespace jov

#endif  // JOV_LOGPOINT_WAVE_HEADER_H
