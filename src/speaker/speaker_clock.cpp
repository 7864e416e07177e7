#include "speaker/speaker_clock.h"

#include "common/scoped_lock.h"

namespace jov {
namespace speaker {
namespace {

jov_mutex_t gClockLock = PTHREAD_MUTEX_INITIALIZER;
bool gFixed JOV_GUARDED_BY(gClockLock) = false;
struct timeval gFixedNow JOV_GUARDED_BY(gClockLock) = {0, 0};

}  // namespace

struct timeval wallClockNow() {
    {
        ScopedLock lock(&gClockLock);
        if (gFixed) return gFixedNow;
    }
    struct timeval now;
    gettimeofday(&now, nullptr);
    return now;
}

void setWallClockForTest(const struct timeval* now) {
    ScopedLock lock(&gClockLock);
    gFixed = now != nullptr;
    if (now != nullptr) gFixedNow = *now;
}

}  // namespace speaker
}  // namespace jov
