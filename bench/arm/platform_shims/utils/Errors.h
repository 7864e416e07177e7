// Status codes, as far as the platform resampler uses them.
#ifndef JOV_BENCH_SHIM_UTILS_ERRORS_H
#define JOV_BENCH_SHIM_UTILS_ERRORS_H
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>
namespace android {
typedef int32_t status_t;
enum { NO_ERROR = 0 };
}  // namespace android
#endif  // JOV_BENCH_SHIM_UTILS_ERRORS_H
