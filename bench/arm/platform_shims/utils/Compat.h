// Compiler compatibility macros, as far as the platform resampler uses them.
#ifndef JOV_BENCH_SHIM_UTILS_COMPAT_H
#define JOV_BENCH_SHIM_UTILS_COMPAT_H
#define CONSTEXPR constexpr
#endif  // JOV_BENCH_SHIM_UTILS_COMPAT_H
