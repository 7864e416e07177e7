/*
 * Returns the system time unless a test has stored a fixed one; one mutex guards the flag and the
 * stored time together, so a reader on another thread gets a matching pair.
 */
#include "speaker/speaker_clock.h"

#include <mutex>

namespace jov {
namespace speaker {
namespace {

std::mutex gClockLock;
bool gFixed = false;
struct timeval gFixedNow = {0, 0};

}  // namespace

struct timeval wallClockNow() {
    {
        std::lock_guard<std::mutex> lock(gClockLock);
        if (gFixed) return gFixedNow;
    }
    struct timeval now;
    gettimeofday(&now, nullptr);
    return now;
}

void setWallClockForTest(const struct timeval* now) {
    std::lock_guard<std::mutex> lock(gClockLock);
    gFixed = now != nullptr;
    if (now != nullptr) gFixedNow = *now;
}

}  // namespace speaker
}  // namespace jov
