// The exported kernels: the streaming layer and outside callers reach the
// resampling kernels through these. They run the best variant the CPU
// supports, chosen once; the choice never changes a result.
#include "common/cpu_features.h"
#include "jov_rate_convert.h"
#include "resampler/kernels/coeff_bank.h"
#include "resampler/kernels/resample_kernels.h"
#include "resampler/kernels/resample_portable.h"

namespace jov {
namespace resampler {
namespace {

// The portable kernels read their coefficients straight from state->coeffs, so these wrappers drop
// the bank and exist only to match KernelFn.
int32_t monoPortable(rate_convert_state* state, const CoeffBank*) {
    return resampleMonoPortable(state);
}
int32_t stereoPortable(rate_convert_state* state, const CoeffBank*) {
    return resampleStereoPortable(state);
}

// With usesBank false, runPreferred skips the bank lookup and passes null.
const ResampleKernel kPortable{"portable", monoPortable, stereoPortable, false};

#if defined(JOV_RESAMPLE_HAVE_X86)
const ResampleKernel kSse2{"sse2", resampleMonoSse2, resampleStereoSse2, true};
const ResampleKernel kAvx2{"avx2", resampleMonoAvx2, resampleStereoAvx2, true};
#endif

#if defined(JOV_RESAMPLE_HAVE_NEON)
const ResampleKernel kNeon{"neon", resampleMonoNeon, resampleStereoNeon, true, &kNeonStreamCopies};
#endif

PreferredVariant<ResampleKernel, KernelList, availableKernels> gPreferred;

}  // namespace

// The order is a contract: portable comes first and the preferred variant last, so a new variant
// goes in by rank, within the four slots of items. An x86-64 CPU with AVX2 gets portable, sse2,
// avx2 and a count of 3.
KernelList availableKernels() {
    KernelList list{};
    list.items[list.count++] = &kPortable;
#if defined(JOV_RESAMPLE_HAVE_X86)
    // SSE2 belongs to the x86-64 baseline, so it needs no CPU check; AVX2 does.
    list.items[list.count++] = &kSse2;
    if (cpuHasAvx2()) list.items[list.count++] = &kAvx2;
#endif
#if defined(JOV_RESAMPLE_HAVE_NEON)
    if (cpuHasNeon()) list.items[list.count++] = &kNeon;
#endif
    return list;
}

const ResampleKernel& preferredKernel() { return gPreferred.get(); }

void overridePreferredKernelForTest(const ResampleKernel* kernel) { gPreferred.set(kernel); }

namespace {

// The bank is looked up on each call from the state's current filter_step, because a kernel
// ignores a bank built for another step.
inline int32_t runPreferred(rate_convert_state* state, bool stereo) {
    const ResampleKernel& kernel = preferredKernel();
    const CoeffBank* bank = kernel.usesBank ? coeffBankFor(state->filter_step) : nullptr;
    return stereo ? kernel.stereo(state, bank) : kernel.mono(state, bank);
}

}  // namespace
}  // namespace resampler
}  // namespace jov

extern "C" int32_t resample_mono(rate_convert_state* state) {
    return jov::resampler::runPreferred(state, false);
}

// Unlike the mono entry, this one also writes dst_right, so both channels' buffers must be set.
extern "C" int32_t resample_stereo(rate_convert_state* state) {
    return jov::resampler::runPreferred(state, true);
}
