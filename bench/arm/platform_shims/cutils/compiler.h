// Branch hints and the export attribute, as the platform resampler uses them.
#ifndef JOV_BENCH_SHIM_CUTILS_COMPILER_H
#define JOV_BENCH_SHIM_CUTILS_COMPILER_H
#define CC_LIKELY(exp) (__builtin_expect(!!(exp), true))
#define CC_UNLIKELY(exp) (__builtin_expect(!!(exp), false))
#define ANDROID_API __attribute__((visibility("default")))
#endif  // JOV_BENCH_SHIM_CUTILS_COMPILER_H
