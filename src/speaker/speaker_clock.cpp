#include "speaker/speaker_clock.h"

#include <stdint.h>

#include <atomic>

namespace jov {
namespace speaker {
namespace {

// The time a test set, in microseconds since the epoch; kSystemClock while
// none is set. One atomic word and no lock: the helper reads it under mLock
// on audio threads, and the shipped library never sets it.
constexpr int64_t kSystemClock = INT64_MIN;
std::atomic<int64_t> gFixedMicros{kSystemClock};

}  // namespace

struct timeval wallClockNow() {
    const int64_t fixed = gFixedMicros.load(std::memory_order_relaxed);
    struct timeval now;
    if (fixed != kSystemClock) {
        now.tv_sec = static_cast<time_t>(fixed / 1000000);
        now.tv_usec = static_cast<suseconds_t>(fixed % 1000000);
        return now;
    }
    gettimeofday(&now, nullptr);
    return now;
}

void setWallClockForTest(const struct timeval* now) {
    gFixedMicros.store(
        now != nullptr ? static_cast<int64_t>(now->tv_sec) * 1000000 + now->tv_usec : kSystemClock,
        std::memory_order_relaxed);
}

}  // namespace speaker
}  // namespace jov
