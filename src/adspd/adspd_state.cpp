#include "adspd/adspd_state.h"

#include <pthread.h>
#include <unistd.h>

#include "common/scoped_lock.h"

namespace jov {

// Constant-initialised: both hold -1 from load time on.
jov_mutex_t gAdspdSocketLock = PTHREAD_MUTEX_INITIALIZER;
std::atomic<int> gAdspdSocket{-1};
std::atomic<const adspd_callbacks*> gAdspdCallbacks{nullptr};
std::atomic<bool> gRecvStarted{false};
std::atomic<bool> gRecvStop{false};
jov_mutex_t gAdspdSlotLock = PTHREAD_MUTEX_INITIALIZER;
int16_t gPendingCmd = -1;
uint8_t gPendingValue[2] = {0, 0};

void setAdspdSocketLocked(int fd) { gAdspdSocket.store(fd); }

bool takePendingSlot(int16_t cmd, const uint8_t value[2]) {
    ScopedLock lock(&gAdspdSlotLock);
    if (gPendingCmd > 0) return false;
    gPendingCmd = cmd;
    gPendingValue[0] = value[0];
    gPendingValue[1] = value[1];
    return true;
}

bool readPendingSlot(int16_t* cmd, uint8_t value[2]) {
    ScopedLock lock(&gAdspdSlotLock);
    if (gPendingCmd == -1) return false;
    *cmd = gPendingCmd;
    value[0] = gPendingValue[0];
    value[1] = gPendingValue[1];
    return true;
}

void emptyPendingSlot() {
    ScopedLock lock(&gAdspdSlotLock);
    gPendingCmd = -1;
    gPendingValue[0] = 0;
    gPendingValue[1] = 0;
}

void closeAdspdSocket() {
    ScopedLock lock(&gAdspdSocketLock);
    const int fd = gAdspdSocket.load();
    if (fd >= 0) {
        close(fd);
        setAdspdSocketLocked(-1);
    }
}

}  // namespace jov
