// What the platform's C library headers bring along and glibc's do not,
// included ahead of every platform resampler source.
#ifndef JOV_BENCH_SHIM_BIONIC_COMPAT_H
#define JOV_BENCH_SHIM_BIONIC_COMPAT_H
#include <limits.h>
#define __unused __attribute__((__unused__))
#endif  // JOV_BENCH_SHIM_BIONIC_COMPAT_H
