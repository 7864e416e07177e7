// Host stand-in for the platform's sensor manager: the process-wide client of
// the sensor service, made on first use through libutils' Singleton, as on the
// platform release the library is written for (later releases make it per
// package, without the Singleton base).
#ifndef JOV_HOST_SENSOR_SENSORMANAGER_H
#define JOV_HOST_SENSOR_SENSORMANAGER_H

#include <sensor/Sensor.h>
#include <sensor/SensorEventQueue.h>
#include <utils/Singleton.h>
#include <utils/StrongPointer.h>

struct ASensorManager {};

namespace android {

class SensorManager : public ASensorManager, public Singleton<SensorManager> {
public:
    SensorManager();
    ~SensorManager();

    // The first sensor of this type, or null when the device has none. The
    // sensor stays valid for the life of the process.
    Sensor const* getDefaultSensor(int type);

    // A new connection to the sensor service, or null when it can't be made.
    sp<SensorEventQueue> createEventQueue();

private:
    SensorManager(const SensorManager&) = delete;
    SensorManager& operator=(const SensorManager&) = delete;
};

}  // namespace android

#endif  // JOV_HOST_SENSOR_SENSORMANAGER_H
