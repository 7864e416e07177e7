// Host stand-in for the platform's sensor description class.
#ifndef JOV_HOST_SENSOR_SENSOR_H
#define JOV_HOST_SENSOR_SENSOR_H

#include <android/sensor.h>
#include <stdint.h>
#include <utils/String8.h>

struct ASensor {};

namespace android {

class Sensor : public ASensor {
public:
    enum {
        TYPE_ACCELEROMETER = ASENSOR_TYPE_ACCELEROMETER,
        TYPE_MAGNETIC_FIELD = ASENSOR_TYPE_MAGNETIC_FIELD,
        TYPE_GYROSCOPE = ASENSOR_TYPE_GYROSCOPE,
        TYPE_LIGHT = ASENSOR_TYPE_LIGHT,
        TYPE_PROXIMITY = ASENSOR_TYPE_PROXIMITY,
    };

    // The stand-in's sensor list is built in; the platform fills this from
    // the sensor service.
    Sensor(const char* name, int32_t handle, int32_t type);

    const String8& getName() const;
    int32_t getHandle() const;
    int32_t getType() const;
    // The sensor's range: its greatest reading (for the proximity sensor, in
    // centimetres).
    float getMaxValue() const;

private:
    String8 mName;
    int32_t mHandle;
    int32_t mType;
};

}  // namespace android

#endif  // JOV_HOST_SENSOR_SENSOR_H
