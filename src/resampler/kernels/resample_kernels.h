// The resampling kernel variants of this build: the portable one, and vector
// kernels for the ISA the library is built for. Every variant computes
// exactly what the portable kernel computes; the exported resample_mono and
// resample_stereo run the preferred one for the CPU they run on.
#ifndef JOV_RESAMPLER_KERNELS_RESAMPLE_KERNELS_H
#define JOV_RESAMPLER_KERNELS_RESAMPLE_KERNELS_H

#include <stddef.h>
#include <stdint.h>

#include "common/cpu_features.h"
#include "jov_rate_convert.h"
#include "resampler/kernels/coeff_bank.h"

namespace jov {
namespace resampler {

// A kernel takes the bank of the state's filter step, or null to gather the
// coefficients per output; a bank of another step is ignored.
using KernelFn = int32_t (*)(rate_convert_state* state, const CoeffBank* bank);

// The streaming layer's block copies in a variant's instruction set.
struct StreamCopies {
    // n samples in ascending order; dst may lie before src in one buffer.
    void (*copy)(const int16_t* src, int16_t* dst, size_t n);
    // n frames of an interleaved block (left, right) into two channels.
    void (*split)(const int16_t* src, int16_t* left, int16_t* right, size_t n);
    // n frames of two channels into an interleaved block.
    void (*merge)(const int16_t* left, const int16_t* right, int16_t* dst, size_t n);
};

struct ResampleKernel {
    const char* name;
    KernelFn mono;
    KernelFn stereo;
    bool usesBank;
    // Copies of the variant's own, or null for the portable ones.
    const StreamCopies* copies = nullptr;
};

// The variants this build has that the running CPU can execute: the portable
// one first, the preferred one last.
struct KernelList {
    const ResampleKernel* items[4];
    int count;
};
KernelList availableKernels();

// The variant resample_mono and resample_stereo run, chosen on first use.
const ResampleKernel& preferredKernel();

// Test and benchmark seam: makes resample_mono and resample_stereo run
// `kernel` (one of availableKernels()); null restores the CPU's choice.
void overridePreferredKernelForTest(const ResampleKernel* kernel);

#if defined(__x86_64__)
#define JOV_RESAMPLE_HAVE_X86 1
int32_t resampleMonoSse2(rate_convert_state* state, const CoeffBank* bank);
int32_t resampleStereoSse2(rate_convert_state* state, const CoeffBank* bank);
int32_t resampleMonoAvx2(rate_convert_state* state, const CoeffBank* bank);
int32_t resampleStereoAvx2(rate_convert_state* state, const CoeffBank* bank);
// Test seam: forgets the AVX2 phase classes' stored pairs. Only while no
// kernel runs.
void resetAvx2ClassPairsForTest();
#endif

#if defined(JOV_HAVE_NEON_VARIANTS)
#define JOV_RESAMPLE_HAVE_NEON 1
int32_t resampleMonoNeon(rate_convert_state* state, const CoeffBank* bank);
int32_t resampleStereoNeon(rate_convert_state* state, const CoeffBank* bank);
extern const StreamCopies kNeonStreamCopies;
#endif

}  // namespace resampler
}  // namespace jov

#endif  // JOV_RESAMPLER_KERNELS_RESAMPLE_KERNELS_H
