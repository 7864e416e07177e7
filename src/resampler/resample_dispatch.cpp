// The exported kernels: the streaming layer and outside callers reach the
// resampling kernels through these.
#include "jov_rate_convert.h"
#include "resampler/resample_portable.h"

extern "C" int32_t resample_mono(rate_convert_state* state) {
    return jov::resampler::resampleMonoPortable(state);
}

extern "C" int32_t resample_stereo(rate_convert_state* state) {
    return jov::resampler::resampleStereoPortable(state);
}
