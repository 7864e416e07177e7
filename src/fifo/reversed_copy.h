// The copy between a caller's samples and a chunk, which holds them newest
// first, in variants for the instruction sets of the build. Every variant
// writes exactly what the portable one writes. Internal.
#ifndef JOV_FIFO_REVERSED_COPY_H
#define JOV_FIFO_REVERSED_COPY_H

#include <stddef.h>

#include "common/cpu_features.h"

namespace jov {
namespace fifo {

// dst[i] = src[n - 1 - i] for i < n; the buffers don't overlap. Nothing
// outside dst[0, n) is written.
using ReversedCopyFn = void (*)(const short* src, short* dst, size_t n);

struct ReversedCopy {
    const char* name;
    ReversedCopyFn copy;
};

// The variants this build has that the running CPU can execute: the portable
// one first, the preferred one last.
struct ReversedCopyList {
    const ReversedCopy* items[3];
    int count;
};
ReversedCopyList reversedCopyVariants();

// The preferred variant, chosen on first use.
void copyReversed(const short* src, short* dst, size_t n);

void copyReversedPortable(const short* src, short* dst, size_t n);

#if defined(__x86_64__)
#define JOV_FIFO_REVERSED_COPY_AVX2 1
void copyReversedAvx2(const short* src, short* dst, size_t n);
#endif

#if defined(JOV_HAVE_NEON_VARIANTS)
#define JOV_FIFO_REVERSED_COPY_NEON 1
void copyReversedNeon(const short* src, short* dst, size_t n);
#endif

}  // namespace fifo
}  // namespace jov

#endif  // JOV_FIFO_REVERSED_COPY_H
