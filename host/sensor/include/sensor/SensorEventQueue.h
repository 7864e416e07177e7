// Host stand-in for the platform's sensor event queue: one connection to the
// (simulated) sensor service. Events arrive on a file descriptor that a looper
// can wait on; read() takes them without blocking.
#ifndef JOV_HOST_SENSOR_SENSOREVENTQUEUE_H
#define JOV_HOST_SENSOR_SENSOREVENTQUEUE_H

#include <android/sensor.h>
#include <stddef.h>
#include <sys/types.h>
#include <utils/Errors.h>
#include <utils/RefBase.h>
#include <utils/Timers.h>

struct ASensorEventQueue {};

namespace android {

class Sensor;
class SensorManager;

class SensorEventQueue : public ASensorEventQueue, public RefBase {
public:
    ~SensorEventQueue() override;

    // Descriptor that becomes readable while events (or a read result) are
    // pending, and reports a hang-up (or an error) once the service has
    // dropped the connection. It stays open, and the same, for the life of
    // the queue.
    int getFd() const;

    // Takes up to numEvents pending events: returns how many were taken, or a
    // negative status; WOULD_BLOCK (-EAGAIN) when nothing is pending; 0 once
    // the service has dropped the connection and its last events are read.
    ssize_t read(ASensorEvent* events, size_t numEvents);

    status_t enableSensor(Sensor const* sensor) const;
    status_t disableSensor(Sensor const* sensor) const;
    status_t setEventRate(Sensor const* sensor, nsecs_t ns) const;

private:
    friend class SensorManager;
    SensorEventQueue(int connection, int fd);
    SensorEventQueue(const SensorEventQueue&) = delete;
    SensorEventQueue& operator=(const SensorEventQueue&) = delete;

    const int mConnection;  // the simulated service's id for this queue
    const int mFd;
};

}  // namespace android

#endif  // JOV_HOST_SENSOR_SENSOREVENTQUEUE_H
