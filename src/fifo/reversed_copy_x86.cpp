// The reversed copy with AVX2, selected per function, so that the rest of the
// build keeps its baseline; it runs only where the CPU reports AVX2.
#include "fifo/reversed_copy.h"

#if defined(JOV_FIFO_REVERSED_COPY_AVX2)

#include <immintrin.h>

namespace jov {
namespace fifo {
namespace {

#define JOV_REVERSE_TARGET __attribute__((target("avx2")))

// The 16 samples at src, last first.
JOV_REVERSE_TARGET inline __m256i reversed16(const short* src) {
    // Reverses the 8 samples of each 128-bit half; the halves then swap.
    const __m256i inHalves = _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1,
                                              14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
    return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, inHalves), 0x4E);
}

// The 8 samples at src, last first.
JOV_REVERSE_TARGET inline __m128i reversed8(const short* src) {
    const __m128i inBlock = _mm_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), inBlock);
}

}  // namespace

// dst fills front to back from src's end, 32 samples a step, then 16. A
// remainder is covered by one more block ending at dst's end, which writes
// again some samples already written, with the same values: the buffers
// don't overlap, so src still holds them. Below 16 samples, a block of 8
// the same way, and below 8 one by one.
JOV_REVERSE_TARGET void copyReversedAvx2(const short* src, short* dst, size_t n) {
    const short* const end = src + n;
    if (n >= 16) {
        size_t i = 0;
        for (; i + 32 <= n; i += 32) {
            const __m256i first = reversed16(end - i - 16);
            const __m256i second = reversed16(end - i - 32);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), first);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 16), second);
        }
        if (i + 16 <= n) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), reversed16(end - i - 16));
            i += 16;
        }
        if (i < n) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n - 16), reversed16(src));
        return;
    }
    if (n >= 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), reversed8(end - 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 8), reversed8(src));
        return;
    }
    for (size_t i = 0; i < n; ++i) dst[i] = end[-1 - static_cast<ptrdiff_t>(i)];
}

}  // namespace fifo
}  // namespace jov

#endif  // JOV_FIFO_REVERSED_COPY_AVX2
