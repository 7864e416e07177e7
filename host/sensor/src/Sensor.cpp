/*
 * Describes a sensor by fixed values, except that a proximity sensor's range is asked of the
 * simulated service on each call, so test changes show at once.
 */
#include <sensor/Sensor.h>

#include "simulated_service.h"

namespace android {

Sensor::Sensor(const char* name, int32_t handle, int32_t type)
    : mName(name), mHandle(handle), mType(type) {}

const String8& Sensor::getName() const { return mName; }
int32_t Sensor::getHandle() const { return mHandle; }
int32_t Sensor::getType() const { return mType; }
float Sensor::getMaxValue() const {
    return mType == TYPE_PROXIMITY ? sensor_sim::SimulatedService::instance().proximityRange()
                                   : 0.0f;
}

}  // namespace android
