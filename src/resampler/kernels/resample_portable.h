// The portable resampling kernels. Every other kernel variant computes
// exactly what these compute, bit for bit.
#ifndef JOV_RESAMPLER_KERNELS_RESAMPLE_PORTABLE_H
#define JOV_RESAMPLER_KERNELS_RESAMPLE_PORTABLE_H

#include <stdint.h>

#include "jov_rate_convert.h"

namespace jov {
namespace resampler {

int32_t resampleMonoPortable(rate_convert_state* state);
int32_t resampleStereoPortable(rate_convert_state* state);

}  // namespace resampler
}  // namespace jov

#endif  // JOV_RESAMPLER_KERNELS_RESAMPLE_PORTABLE_H
