// The simulated sensor service: the state behind the stand-in's client
// classes and the test API. One process-wide instance, one mutex for all of
// it. Internal to the stand-in.
#ifndef JOV_HOST_SENSOR_SIMULATED_SERVICE_H
#define JOV_HOST_SENSOR_SIMULATED_SERVICE_H

#include <android/sensor.h>
#include <stdint.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "sensor_sim/simulated_sensor.h"

namespace sensor_sim {

class SimulatedService {
public:
    static SimulatedService& instance();

    // Client side, used by SensorManager and SensorEventQueue.
    bool proximityPresent();
    float proximityRange();
    // A new connection id and its descriptor, or false when creation fails.
    bool openConnection(int* id, int* fd);
    void closeConnection(int id);
    ssize_t read(int id, ASensorEvent* events, size_t count);
    int setEnabled(int id, int32_t handle, bool enabled);
    int setRate(int id, int32_t handle, int64_t ns);

    // Test side.
    void reset();
    void setProximityPresent(bool present);
    void setProximityRange(float range);
    void setQueueCreationFails(bool fails);
    int deliver(const std::vector<ASensorEvent>& events, bool isStatus, int status);
    int endConnections(bool withError);
    template <typename Pred>
    bool waitFor(std::chrono::milliseconds timeout, Pred pred) {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, timeout, [&] { return pred(); });
    }
    bool anyProximityEnabledLocked() const;
    bool drainedLocked() const;
    int openCountLocked() const { return static_cast<int>(mConnections.size()); }
    Stats stats();

private:
    // What a read() returns next: the rest of a batch of events, or a status.
    struct Pending {
        std::vector<ASensorEvent> events;
        size_t next = 0;
        bool isStatus = false;
        int status = 0;
    };
    struct Connection {
        int fd = -1;         // the queue's end of the connection's socket pair
        int serviceFd = -1;  // the service's end; -1 once the service dropped it
        // The service dropped the connection with an error that read() has
        // not yet returned.
        bool resetPending = false;
        bool signalled = false;  // one wake-up message waits on fd
        // The reader has taken everything delivered and come back for more:
        // a read found nothing pending, or took a read result.
        bool caughtUp = true;
        std::deque<Pending> pending;
        std::set<int32_t> enabled;
    };

    SimulatedService() = default;
    void updateSignalLocked(Connection& c);

    std::mutex mLock;
    std::condition_variable mChanged;
    std::map<int, Connection> mConnections;
    int mNextId = 1;
    bool mProximityPresent = true;
    float mProximityRange = kDefaultProximityRange;
    bool mQueueCreationFails = false;
    Stats mStats;
};

}  // namespace sensor_sim

#endif  // JOV_HOST_SENSOR_SIMULATED_SERVICE_H
