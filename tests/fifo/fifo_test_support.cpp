#include "fifo/fifo_test_support.h"

#include <chrono>
#include <thread>

namespace {

class LockedFifo {
public:
    explicit LockedFifo(pthread_mutex_t* lock) : mLock(lock) { pthread_mutex_lock(mLock); }
    ~LockedFifo() { pthread_mutex_unlock(mLock); }

private:
    pthread_mutex_t* mLock;
};

}  // namespace

unsigned int AudioFifoTestPeer::highWaterMark(AudioFifo& fifo) {
    LockedFifo held(&fifo.lock);
    return fifo.highWaterMark;
}

unsigned int AudioFifoTestPeer::scratchCapacity(AudioFifo& fifo) {
    LockedFifo held(&fifo.lock);
    return fifo.scratchCapacity;
}

bool AudioFifoTestPeer::hasSrcBuffer(AudioFifo& fifo) {
    LockedFifo held(&fifo.lock);
    return fifo.srcBuffer != nullptr;
}

bool AudioFifoTestPeer::hasScratchBuffer(AudioFifo& fifo) {
    LockedFifo held(&fifo.lock);
    return fifo.scratchBuffer != nullptr;
}

timespec AudioFifoTestPeer::waitDeadline(AudioFifo& fifo) {
    LockedFifo held(&fifo.lock);
    return fifo.waitAbortTime;
}

namespace fifotest {

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

timespec awaitNewDeadline(AudioFifo& fifo, const timespec& previous, int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
        const timespec now = AudioFifoTestPeer::waitDeadline(fifo);
        if (!sameTime(now, previous)) return now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return previous;
}

std::vector<short> drain(AudioFifo& fifo) {
    std::vector<short> out(fifo.size());
    out.resize(fifo.read(out.data(), static_cast<unsigned int>(out.size())));
    return out;
}

}  // namespace fifotest
