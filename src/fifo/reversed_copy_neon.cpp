// The reversed copy with NEON. As resample_neon.cpp, this file alone is
// compiled with NEON on 32-bit ARM builds without it, and the copy runs only
// where the CPU reports NEON (see the build files).
#include "fifo/reversed_copy.h"

#if defined(JOV_FIFO_REVERSED_COPY_NEON)

#if !defined(__ARM_NEON)
#error "reversed_copy_neon.cpp must be compiled with NEON enabled (-mfpu=neon)"
#endif

#include <arm_neon.h>

namespace jov {
namespace fifo {
namespace {

// The 8 samples at src, last first: each 64-bit half reversed, the halves
// swapped.
inline int16x8_t reversed8(const short* src) {
    const int16x8_t v = vrev64q_s16(vld1q_s16(src));
    return vcombine_s16(vget_high_s16(v), vget_low_s16(v));
}

}  // namespace

// dst fills front to back from src's end, 16 samples a step, then 8. A
// remainder is covered by one more block ending at dst's end, which writes
// again some samples already written, with the same values: the buffers
// don't overlap, so src still holds them. Below 8 samples, one by one.
void copyReversedNeon(const short* src, short* dst, size_t n) {
    const short* const end = src + n;
    if (n < 8) {
        for (size_t i = 0; i < n; ++i) dst[i] = end[-1 - static_cast<ptrdiff_t>(i)];
        return;
    }
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const int16x8_t first = reversed8(end - i - 8);
        const int16x8_t second = reversed8(end - i - 16);
        vst1q_s16(dst + i, first);
        vst1q_s16(dst + i + 8, second);
    }
    if (i + 8 <= n) {
        vst1q_s16(dst + i, reversed8(end - i - 8));
        i += 8;
    }
    if (i < n) vst1q_s16(dst + n - 8, reversed8(src));
}

}  // namespace fifo
}  // namespace jov

#endif  // JOV_FIFO_REVERSED_COPY_NEON
