// The streaming layer's block copies with NEON, for the builds and CPUs that
// run the NEON kernels (see resample_neon.cpp on how the build files compile
// this file): the history step's move, the contiguous copies between the
// caller's buffers and the frame buffers, and the split and merge of an
// interleaved block's two channels (vld2 and vst2).
#include "resampler/kernels/resample_kernels.h"

#if defined(JOV_RESAMPLE_HAVE_NEON)

#if !defined(__ARM_NEON)
#error "stream_copies_neon.cpp must be compiled with NEON enabled (-mfpu=neon)"
#endif

#include <arm_neon.h>
#include <stddef.h>

namespace jov {
namespace resampler {
namespace {

// Blocks of 32 samples, each loaded whole before it is stored, then of 8, then
// the rest one by one, all in ascending order: where dst lies before src in one
// buffer, no store reaches a sample before it has been loaded. (A structure
// load and store of the same shape leave the order of the samples as it
// was; vld4q and vst4q move 32 samples in two instructions each.) The
// loops step pointers, so that each load and store advances its own.
void copySamples(const int16_t* src, int16_t* dst, size_t n) {
    const int16_t* const blocksEnd = src + (n & ~size_t{31});
    const int16_t* const eightsEnd = src + (n & ~size_t{7});
    const int16_t* const end = src + n;
    for (; src != blocksEnd; src += 32, dst += 32) vst4q_s16(dst, vld4q_s16(src));
    for (; src != eightsEnd; src += 8, dst += 8) vst1q_s16(dst, vld1q_s16(src));
    for (; src != end; ++src, ++dst) *dst = *src;
}

void splitPairs(const int16_t* src, int16_t* left, int16_t* right, size_t n) {
    const int16_t* const blocksEnd = left + (n & ~size_t{7});
    const int16_t* const end = left + n;
    for (; left != blocksEnd; src += 16, left += 8, right += 8) {
        const int16x8x2_t frames = vld2q_s16(src);
        vst1q_s16(left, frames.val[0]);
        vst1q_s16(right, frames.val[1]);
    }
    for (; left != end; src += 2, ++left, ++right) {
        *left = src[0];
        *right = src[1];
    }
}

void mergePairs(const int16_t* left, const int16_t* right, int16_t* dst, size_t n) {
    const int16_t* const blocksEnd = left + (n & ~size_t{7});
    const int16_t* const end = left + n;
    for (; left != blocksEnd; left += 8, right += 8, dst += 16) {
        int16x8x2_t frames;
        frames.val[0] = vld1q_s16(left);
        frames.val[1] = vld1q_s16(right);
        vst2q_s16(dst, frames);
    }
    for (; left != end; ++left, ++right, dst += 2) {
        dst[0] = *left;
        dst[1] = *right;
    }
}

}  // namespace

const StreamCopies kNeonStreamCopies{copySamples, splitPairs, mergePairs};

}  // namespace resampler
}  // namespace jov

#endif  // JOV_RESAMPLE_HAVE_NEON
