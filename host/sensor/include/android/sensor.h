// Host stand-in for the platform's native sensor header: the sensor types and
// the event record the proximity listener reads. Layout and names follow the
// platform header so that library code builds unchanged against either.
#ifndef JOV_HOST_ANDROID_SENSOR_H
#define JOV_HOST_ANDROID_SENSOR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    ASENSOR_TYPE_ACCELEROMETER = 1,
    ASENSOR_TYPE_MAGNETIC_FIELD = 2,
    ASENSOR_TYPE_GYROSCOPE = 4,
    ASENSOR_TYPE_LIGHT = 5,
    ASENSOR_TYPE_PROXIMITY = 8,
};

struct ASensorManager;
typedef struct ASensorManager ASensorManager;
struct ASensorEventQueue;
typedef struct ASensorEventQueue ASensorEventQueue;
struct ASensor;
typedef struct ASensor ASensor;

// One sensor event. The meaning of data[] depends on the type; for a
// proximity sensor data[0] is the distance in centimetres.
typedef struct ASensorEvent {
    int32_t version;  // sizeof(struct ASensorEvent)
    int32_t sensor;   // handle of the sensor that produced the event
    int32_t type;     // ASENSOR_TYPE_*
    int32_t reserved0;
    int64_t timestamp;  // nanoseconds
    union {
        float data[16];
        float distance;
        float light;
    };
    uint32_t flags;
    int32_t reserved1[3];
} ASensorEvent;

#ifdef __cplusplus
}
#endif

#endif  // JOV_HOST_ANDROID_SENSOR_H
