// Test API of the simulated sensor service behind the host sensor stand-in.
// Only tests use it; library code reaches the sensor service through the
// platform's client classes (<sensor/SensorManager.h>) alone.
//
// The simulated device has one proximity sensor, which can be made absent.
// Every event queue is a connection with its own pending events and its own
// set of enabled sensors; the test delivers events to every queue on which
// the proximity sensor is enabled, as the service would.
#ifndef JOV_HOST_SENSOR_SIM_SIMULATED_SENSOR_H
#define JOV_HOST_SENSOR_SIM_SIMULATED_SENSOR_H

#include <android/sensor.h>
#include <stdint.h>

#include <chrono>
#include <vector>

namespace sensor_sim {

// Handle of the simulated proximity sensor.
constexpr int32_t kProximityHandle = 1;

// The proximity sensor's range (Sensor::getMaxValue) unless a test sets
// another: its far reading is 100.
constexpr float kDefaultProximityRange = 100.0f;

// Back to the initial device: proximity sensor present with the default
// range, queue creation working, counters at zero. Open queues stay open.
void reset();

void setProximitySensorPresent(bool present);
void setProximityRange(float range);
// While set, SensorManager::createEventQueue() returns null.
void setEventQueueCreationFails(bool fails);

// An event of the proximity sensor with this distance (centimetres).
ASensorEvent proximityEvent(float distance);
// An event of another sensor type whose first data value is `value`.
ASensorEvent eventOfType(int32_t type, float value);

// Makes `batch` pending, as one unit, on every open queue with the proximity
// sensor enabled (and not dropped), after whatever is pending there already. One read() takes
// at most the rest of one batch. Returns the number of queues reached.
int deliverEvents(const std::vector<ASensorEvent>& batch);
// Makes the next read() on every such queue, after the items pending there,
// return `status` (0, or a negative status such as -EIO) instead of events.
int deliverReadResult(int status);

// The service drops every open queue's connection, as when it restarts; each
// returns the number of queues reached. Events pending on a queue stay
// readable; after them read() returns 0 (the end of the stream).
// Hang-up: the queue's descriptor reports a hang-up (EPOLLHUP) from now on.
int hangUpEventQueues();
// Break: the descriptor also reports an error (EPOLLERR), and one read()
// returns -ECONNRESET before the end of the stream.
int breakEventQueues();

// Each waits up to `timeout` for its condition and returns whether it holds.
bool waitForProximityEnabled(std::chrono::milliseconds timeout);
// Drained: every queue's reader has taken all that was delivered and come back
// for more (a read that found nothing pending, that took a read result, or
// that met the end of a dropped connection).
bool waitForDrained(std::chrono::milliseconds timeout);
bool waitForOpenQueues(int count, std::chrono::milliseconds timeout);

struct Stats {
    int openQueues = 0;
    int queuesCreated = 0;
    int proximityEnabledQueues = 0;  // open queues with the proximity sensor enabled
    int enableCalls = 0;
    int disableCalls = 0;
    int rateCalls = 0;
    int64_t lastRateNs = 0;
    int reads = 0;
};
Stats stats();

}  // namespace sensor_sim

#endif  // JOV_HOST_SENSOR_SIM_SIMULATED_SENSOR_H
