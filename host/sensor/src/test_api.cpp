/*
 * Forwards the test-facing functions to the one SimulatedService, which does its own locking. The
 * wait functions' predicates run with that lock already held, so they may call only its Locked
 * methods.
 */
#include <string.h>

#include "sensor_sim/simulated_sensor.h"
#include "simulated_service.h"

namespace sensor_sim {
namespace {
SimulatedService& service() { return SimulatedService::instance(); }
}  // namespace

void reset() { service().reset(); }
void setProximitySensorPresent(bool present) { service().setProximityPresent(present); }
void setProximityRange(float range) { service().setProximityRange(range); }
void setEventQueueCreationFails(bool fails) { service().setQueueCreationFails(fails); }

ASensorEvent eventOfType(int32_t type, float value) {
    ASensorEvent event;
    memset(&event, 0, sizeof(event));
    event.version = static_cast<int32_t>(sizeof(event));
    // Other types get a handle made from the type, such as 105 for a light sensor (type 5).
    event.sensor = type == ASENSOR_TYPE_PROXIMITY ? kProximityHandle : 100 + type;
    event.type = type;
    event.data[0] = value;
    return event;
}

ASensorEvent proximityEvent(float distance) {
    return eventOfType(ASENSOR_TYPE_PROXIMITY, distance);
}

int deliverEvents(const std::vector<ASensorEvent>& batch) {
    return service().deliver(batch, false, 0);
}

// Queues a status for read() to return in place of events. The result is the number of connections
// reached: those still up with the proximity sensor enabled.
int deliverReadResult(int status) { return service().deliver({}, true, status); }

int hangUpEventQueues() { return service().endConnections(false); }

int breakEventQueues() { return service().endConnections(true); }

bool waitForProximityEnabled(std::chrono::milliseconds timeout) {
    SimulatedService& s = service();
    return s.waitFor(timeout, [&] { return s.anyProximityEnabledLocked(); });
}

// True once every open queue has had its items read and its reader has come back for more; with no
// open queues it is true at once.
bool waitForDrained(std::chrono::milliseconds timeout) {
    SimulatedService& s = service();
    return s.waitFor(timeout, [&] { return s.drainedLocked(); });
}

bool waitForOpenQueues(int count, std::chrono::milliseconds timeout) {
    SimulatedService& s = service();
    return s.waitFor(timeout, [&] { return s.openCountLocked() == count; });
}

Stats stats() { return service().stats(); }

}  // namespace sensor_sim
