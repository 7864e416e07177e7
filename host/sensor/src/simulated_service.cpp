#include "simulated_service.h"

#include <errno.h>
#include <sys/socket.h>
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
    // A socket pair, as the platform's sensor channel: the queue's end wakes a
    // looper, and reports a hang-up or an error when the service's end goes.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
        return false;
    }
    *id = mNextId++;
    *fd = ends[0];
    mConnections[*id].fd = ends[0];
    mConnections[*id].serviceFd = ends[1];
    ++mStats.queuesCreated;
    mChanged.notify_all();
    return true;
}

void SimulatedService::closeConnection(int id) {
    std::lock_guard<std::mutex> lock(mLock);
    auto it = mConnections.find(id);
    if (it == mConnections.end()) return;
    close(it->second.fd);
    if (it->second.serviceFd >= 0) close(it->second.serviceFd);
    mConnections.erase(it);
    mChanged.notify_all();
}

// The descriptor is readable exactly while something is pending, so that a
// level-triggered poll keeps reporting it until every item has been read.
// Once the service's end is gone the descriptor reports the hang-up for good;
// a wake-up message sent before stays readable.
void SimulatedService::updateSignalLocked(Connection& c) {
    const bool want = !c.pending.empty();
    if (want == c.signalled) return;
    char message = 1;
    if (want) {
        if (c.serviceFd >= 0 && send(c.serviceFd, &message, 1, MSG_NOSIGNAL) == 1) {
            c.signalled = true;
        }
    } else {
        if (recv(c.fd, &message, 1, MSG_DONTWAIT) == 1) c.signalled = false;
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
    } else if (c.resetPending) {
        // As a socket whose peer went with data unread: the error once, then
        // the end of the stream.
        c.resetPending = false;
        result = -ECONNRESET;
    } else if (c.serviceFd < 0) {
        result = 0;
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
    // Enabled handles form a set, so one disable undoes several enables, though every call is
    // counted. Items already pending stay readable after a disable.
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
        if (c.enabled.count(kProximityHandle) == 0 || c.serviceFd < 0) continue;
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

int SimulatedService::endConnections(bool withError) {
    std::lock_guard<std::mutex> lock(mLock);
    int reached = 0;
    for (auto& entry : mConnections) {
        Connection& c = entry.second;
        if (c.serviceFd < 0) continue;
        // Data left unread on the service's end makes the kernel reset the
        // queue's end (ECONNRESET, an error on the descriptor) rather than
        // only hang it up.
        char unread = 1;
        if (withError) send(c.fd, &unread, 1, MSG_NOSIGNAL);
        close(c.serviceFd);
        c.serviceFd = -1;
        c.resetPending = withError;
        c.caughtUp = false;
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

// With no open connections this is true at once.
bool SimulatedService::drainedLocked() const {
    for (const auto& entry : mConnections) {
        if (!entry.second.pending.empty() || !entry.second.caughtUp) return false;
    }
    return true;
}

Stats SimulatedService::stats() {
    std::lock_guard<std::mutex> lock(mLock);
    Stats s = mStats;
    // Counted from the live connections rather than stored, so these two figures stay right after
    // reset() clears mStats.
    s.openQueues = openCountLocked();
    s.proximityEnabledQueues = 0;
    for (const auto& entry : mConnections) {
        if (entry.second.enabled.count(kProximityHandle) != 0) ++s.proximityEnabledQueues;
    }
    return s;
}

}  // namespace sensor_sim
