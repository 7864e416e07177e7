// AudioResamplerSinc.cpp calls the multiply-accumulate helpers of
// AudioResamplerFirOps.h without including it; this header, included ahead of
// that file only, supplies them.
#ifndef JOV_BENCH_SHIM_SINC_OPS_H
#define JOV_BENCH_SHIM_SINC_OPS_H
#include <stdint.h>

#include "AudioResamplerFirOps.h"
#endif  // JOV_BENCH_SHIM_SINC_OPS_H
