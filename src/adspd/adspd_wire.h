// The daemon's message format: a 4-byte header (command, payload length, both
// unsigned 16-bit big-endian) and the payload. Numbers inside payloads are
// big-endian too, except the deferred value of the audio-buffer request.
// Loads and stores go byte by byte, so they need no alignment.
#ifndef JOV_ADSPD_WIRE_H
#define JOV_ADSPD_WIRE_H

#include <stddef.h>
#include <stdint.h>

namespace jov {

constexpr size_t kAdspdHeaderBytes = 4;
constexpr size_t kAdspdMaxPayload = 0xFFFF;
// Set in the command of every response.
constexpr uint16_t kAdspdResponseBit = 0x8000;

inline uint16_t loadBe16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

inline uint32_t loadBe32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline void storeBe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

inline void storeBe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

inline void storeLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void encodeHeader(uint8_t* header, uint16_t command, uint16_t length) {
    storeBe16(header, command);
    storeBe16(header + 2, length);
}

}  // namespace jov

#endif  // JOV_ADSPD_WIRE_H
