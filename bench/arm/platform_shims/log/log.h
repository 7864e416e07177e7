// Log macros for building the platform resampler outside the platform: no
// logging, only the fatal checks.
#ifndef JOV_BENCH_SHIM_LOG_LOG_H
#define JOV_BENCH_SHIM_LOG_LOG_H

#include <stdio.h>
#include <stdlib.h>

#define ALOGV(...) ((void)0)
#define ALOGD(...) ((void)0)
#define ALOGW(...) ((void)0)
#define ALOGE(...) ((void)0)
#define ALOG_ASSERT(...) ((void)0)

#define LOG_ALWAYS_FATAL(...)                   \
    do {                                        \
        fprintf(stderr, "fatal: " __VA_ARGS__); \
        fputc('\n', stderr);                    \
        abort();                                \
    } while (0)
#define LOG_ALWAYS_FATAL_IF(cond, ...)           \
    do {                                         \
        if (cond) LOG_ALWAYS_FATAL("%s", #cond); \
    } while (0)

#endif  // JOV_BENCH_SHIM_LOG_LOG_H
