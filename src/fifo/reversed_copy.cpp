// The portable reversed copy and the choice of variant.
#include "fifo/reversed_copy.h"

#include "common/cpu_features.h"

namespace jov {
namespace fifo {
namespace {

const ReversedCopy kPortable{"portable", copyReversedPortable};

#if defined(JOV_FIFO_REVERSED_COPY_AVX2)
const ReversedCopy kAvx2{"avx2", copyReversedAvx2};
#endif

#if defined(JOV_FIFO_REVERSED_COPY_NEON)
const ReversedCopy kNeon{"neon", copyReversedNeon};
#endif

PreferredVariant<ReversedCopy, ReversedCopyList, reversedCopyVariants> gPreferred;

}  // namespace

// Blocks of 8, which the compiler turns into vector loads, shuffles and stores
// where the build's instruction set has them, then the rest one by one.
void copyReversedPortable(const short* __restrict src, short* __restrict dst, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const short* block = src + (n - i - 8);
        for (size_t j = 0; j < 8; ++j) dst[i + j] = block[7 - j];
    }
    for (; i < n; ++i) dst[i] = src[n - 1 - i];
}

ReversedCopyList reversedCopyVariants() {
    ReversedCopyList list{};
    list.items[list.count++] = &kPortable;
#if defined(JOV_FIFO_REVERSED_COPY_AVX2)
    if (cpuHasAvx2()) list.items[list.count++] = &kAvx2;
#endif
#if defined(JOV_FIFO_REVERSED_COPY_NEON)
    if (cpuHasNeon()) list.items[list.count++] = &kNeon;
#endif
    return list;
}

void copyReversed(const short* src, short* dst, size_t n) { gPreferred.get().copy(src, dst, n); }

}  // namespace fifo
}  // namespace jov
