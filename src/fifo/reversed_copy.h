// The copy between a caller's samples and a chunk, which holds them newest
// first. Internal.
#ifndef JOV_FIFO_REVERSED_COPY_H
#define JOV_FIFO_REVERSED_COPY_H

#include <stddef.h>

namespace jov {
namespace fifo {

// dst[i] = src[n - 1 - i] for i < n; the buffers don't overlap. Blocks of 8,
// which the compiler turns into vector loads, shuffles and stores, then the
// rest one by one.
inline void copyReversed(const short* __restrict src, short* __restrict dst, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const short* block = src + (n - i - 8);
        for (size_t j = 0; j < 8; ++j) dst[i + j] = block[7 - j];
    }
    for (; i < n; ++i) dst[i] = src[n - 1 - i];
}

}  // namespace fifo
}  // namespace jov

#endif  // JOV_FIFO_REVERSED_COPY_H
