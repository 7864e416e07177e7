// System properties for the platform resampler outside the platform: none is
// set, so every lookup gives the caller's default, as on a device whose
// build leaves the resampler's properties alone.
#ifndef JOV_BENCH_SHIM_CUTILS_PROPERTIES_H
#define JOV_BENCH_SHIM_CUTILS_PROPERTIES_H

#include <stdint.h>
#include <string.h>

#define PROPERTY_VALUE_MAX 92

static inline int property_get(const char* key, char* value, const char* default_value) {
    (void)key;
    if (default_value == NULL) {
        value[0] = '\0';
        return 0;
    }
    const size_t n = strnlen(default_value, PROPERTY_VALUE_MAX - 1);
    memcpy(value, default_value, n);
    value[n] = '\0';
    return (int)n;
}

static inline int32_t property_get_int32(const char* key, int32_t default_value) {
    (void)key;
    return default_value;
}

#endif  // JOV_BENCH_SHIM_CUTILS_PROPERTIES_H
