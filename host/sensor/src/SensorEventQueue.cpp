/*
 * Forwards queue operations to the process-wide simulated service under this queue's connection
 * id; pending events live in the service, not here.
 */
#include <sensor/Sensor.h>
#include <sensor/SensorEventQueue.h>

#include "simulated_service.h"

namespace android {

using sensor_sim::SimulatedService;

SensorEventQueue::SensorEventQueue(int connection, int fd) : mConnection(connection), mFd(fd) {}

// Also closes the descriptor behind mFd, which the service owns, so nobody may poll or close it
// once the last reference is gone.
SensorEventQueue::~SensorEventQueue() { SimulatedService::instance().closeConnection(mConnection); }

int SensorEventQueue::getFd() const { return mFd; }

ssize_t SensorEventQueue::read(ASensorEvent* events, size_t numEvents) {
    return SimulatedService::instance().read(mConnection, events, numEvents);
}

// The service knows sensors by handle alone, so null is refused before the handle is read.
status_t SensorEventQueue::enableSensor(Sensor const* sensor) const {
    if (sensor == nullptr) return BAD_VALUE;
    return SimulatedService::instance().setEnabled(mConnection, sensor->getHandle(), true);
}

status_t SensorEventQueue::disableSensor(Sensor const* sensor) const {
    if (sensor == nullptr) return BAD_VALUE;
    return SimulatedService::instance().setEnabled(mConnection, sensor->getHandle(), false);
}

status_t SensorEventQueue::setEventRate(Sensor const* sensor, nsecs_t ns) const {
    if (sensor == nullptr) return BAD_VALUE;
    return SimulatedService::instance().setRate(mConnection, sensor->getHandle(), ns);
}

}  // namespace android
