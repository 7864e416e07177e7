// The platform's log header, as far as the platform resampler uses it.
#ifndef JOV_BENCH_SHIM_ANDROID_LOG_H
#define JOV_BENCH_SHIM_ANDROID_LOG_H
#include <log/log.h>
#endif  // JOV_BENCH_SHIM_ANDROID_LOG_H
