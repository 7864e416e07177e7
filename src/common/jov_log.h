// The library logs only through the platform log, one fixed tag per subsystem.
// Failures go at error priority, events at debug priority.
#ifndef JOV_COMMON_LOG_H
#define JOV_COMMON_LOG_H

#include <android/log.h>

#define JOV_LOGE(tag, ...) __android_log_print(ANDROID_LOG_ERROR, tag, __VA_ARGS__)
#define JOV_LOGW(tag, ...) __android_log_print(ANDROID_LOG_WARN, tag, __VA_ARGS__)
#define JOV_LOGI(tag, ...) __android_log_print(ANDROID_LOG_INFO, tag, __VA_ARGS__)
#define JOV_LOGD(tag, ...) __android_log_print(ANDROID_LOG_DEBUG, tag, __VA_ARGS__)

#endif  // JOV_COMMON_LOG_H
