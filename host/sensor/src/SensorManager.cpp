/*
 * Answers sensor lookups from the simulated service's current state and wraps each new service
 * connection in a SensorEventQueue.
 */
#include <sensor/SensorManager.h>

#include "sensor_sim/simulated_sensor.h"
#include "simulated_service.h"

namespace android {

// The singleton's lock and instance live here, once for every user.
ANDROID_SINGLETON_STATIC_INSTANCE(SensorManager)

using sensor_sim::SimulatedService;

namespace {
// Created on first use and never deleted, so pointers from getDefaultSensor() stay valid through
// process exit, even after the sensor is set as absent.
Sensor const& proximitySensor() {
    static const Sensor* const sensor = new Sensor(
        "Simulated proximity sensor", sensor_sim::kProximityHandle, Sensor::TYPE_PROXIMITY);
    return *sensor;
}
}  // namespace

SensorManager::SensorManager() {}
SensorManager::~SensorManager() {}

Sensor const* SensorManager::getDefaultSensor(int type) {
    if (type == Sensor::TYPE_PROXIMITY && SimulatedService::instance().proximityPresent()) {
        return &proximitySensor();
    }
    return nullptr;
}

sp<SensorEventQueue> SensorManager::createEventQueue() {
    int connection = 0;
    int fd = -1;
    if (!SimulatedService::instance().openConnection(&connection, &fd)) return nullptr;
    return new SensorEventQueue(connection, fd);
}

}  // namespace android
