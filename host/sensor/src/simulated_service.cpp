#include "simulated_service.h"

#include <errno.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

namespace sensor_sim {

SimulatedService& SimulatedService::instance() {
    // Never destroyed: listener threads may still use it while the process exits.
    static SimulatedService* const service = new SimulatedService();
    return *service;
}

bool SimulatedService::proximityPresent() {
    std::lock_guard<std::mutex> lock(mLock);
    return mProximityPresent;
}

float SimulatedService::proximityRange() {
    std::lock_guard<std::mutex> lock(mLock);
    return mProximityRange;
}

bool SimulatedService::openConnection(int* id, int* fd) {
    std::lock_guard<std::mutex> lock(mLock);
    if (mQueueCreationFails) return false;
    const int efd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (efd < 0) return false;
    *id = mNextId++;
    *fd = efd;
    mConnections[*id].fd = efd;
    ++mStats.queuesCreated;
    mChanged.notify_all();
    return true;
}

void SimulatedService::closeConnection(int id) {
    std::lock_guard<std::mutex> lock(mLock);
    auto it = mConnections.find(id);
    if (it == mConnections.end()) return;
    close(it->second.fd);
    mConnections.erase(it);
    mChanged.notify_all();
}

// The descriptor is readable exactly while something is pending, so that a
// level-triggered poll keeps reporting it until every item has been read.
void SimulatedService::updateSignalLocked(Connection& c) {
    const bool want = !c.pending.empty();
    if (want == c.signalled) return;
    uint64_t value = 1;
    if (want) {
        if (write(c.fd, &value, sizeof(value)) == static_cast<ssize_t>(sizeof(value))) {
            c.signalled = true;
        }
    } else {
        // Reading an eventfd resets its counter to zero.
        if (::read(c.fd, &value, sizeof(value)) == static_cast<ssize_t>(sizeof(value))) {
            c.signalled = false;
        }
    }
}

ssize_t SimulatedService::read(int id, ASensorEvent* events, size_t count) {
    std::lock_guard<std::mutex> lock(mLock);
    auto it = mConnections.find(id);
    if (it == mConnections.end()) return -EBADF;
    Connection& c = it->second;
    ++mStats.reads;
    ssize_t result = -EAGAIN;
    if (!c.pending.empty()) {
        Pending& front = c.pending.front();
        if (front.isStatus) {
            result = front.status;
            c.pending.pop_front();
        } else {
            const size_t n = std::min(count, front.events.size() - front.next);
            std::copy_n(front.events.begin() + static_cast<std::ptrdiff_t>(front.next), n, events);
            front.next += n;
            if (front.next == front.events.size()) c.pending.pop_front();
            result = static_cast<ssize_t>(n);
        }
    }
    if (result <= 0 && c.pending.empty()) c.caughtUp = true;
    updateSignalLocked(c);
    mChanged.notify_all();
    return result;
}

int SimulatedService::setEnabled(int id, int32_t handle, bool enabled) {
    std::lock_guard<std::mutex> lock(mLock);
    auto it = mConnections.find(id);
    if (it == mConnections.end()) return -EBADF;
    if (enabled) {
        ++mStats.enableCalls;
        it->second.enabled.insert(handle);
    } else {
        ++mStats.disableCalls;
        it->second.enabled.erase(handle);
    }
    mChanged.notify_all();
    return 0;
}

int SimulatedService::setRate(int id, int32_t /*handle*/, int64_t ns) {
    std::lock_guard<std::mutex> lock(mLock);
    if (mConnections.find(id) == mConnections.end()) return -EBADF;
    ++mStats.rateCalls;
    mStats.lastRateNs = ns;
    return 0;
}

void SimulatedService::reset() {
    std::lock_guard<std::mutex> lock(mLock);
    mProximityPresent = true;
    mProximityRange = kDefaultProximityRange;
    mQueueCreationFails = false;
    mStats = Stats();
    mChanged.notify_all();
}

void SimulatedService::setProximityPresent(bool present) {
    std::lock_guard<std::mutex> lock(mLock);
    mProximityPresent = present;
}

void SimulatedService::setProximityRange(float range) {
    std::lock_guard<std::mutex> lock(mLock);
    mProximityRange = range;
}

void SimulatedService::setQueueCreationFails(bool fails) {
    std::lock_guard<std::mutex> lock(mLock);
    mQueueCreationFails = fails;
}

int SimulatedService::deliver(const std::vector<ASensorEvent>& events, bool isStatus, int status) {
    std::lock_guard<std::mutex> lock(mLock);
    int reached = 0;
    for (auto& entry : mConnections) {
        Connection& c = entry.second;
        if (c.enabled.count(kProximityHandle) == 0) continue;
        if (!isStatus && events.empty()) continue;
        Pending item;
        item.events = events;
        item.isStatus = isStatus;
        item.status = status;
        c.pending.push_back(std::move(item));
        c.caughtUp = false;
        updateSignalLocked(c);
        ++reached;
    }
    mChanged.notify_all();
    return reached;
}

bool SimulatedService::anyProximityEnabledLocked() const {
    for (const auto& entry : mConnections) {
        if (entry.second.enabled.count(kProximityHandle) != 0) return true;
    }
    return false;
}

bool SimulatedService::drainedLocked() const {
    for (const auto& entry : mConnections) {
        if (!entry.second.pending.empty() || !entry.second.caughtUp) return false;
    }
    return true;
}

Stats SimulatedService::stats() {
    std::lock_guard<std::mutex> lock(mLock);
    Stats s = mStats;
    s.openQueues = openCountLocked();
    s.proximityEnabledQueues = 0;
    for (const auto& entry : mConnections) {
        if (entry.second.enabled.count(kProximityHandle) != 0) ++s.proximityEnabledQueues;
    }
    return s;
}

}  // namespace sensor_sim
