#include "adspd/adspd_state.h"

#include <unistd.h>

namespace jov {

// Constant-initialised: both hold -1 from load time on.
std::atomic<int> gAdspdSocket{-1};
std::mutex gAdspdSocketLock;
std::atomic<const adspd_callbacks*> gAdspdCallbacks{nullptr};
std::atomic<bool> gRecvStarted{false};
std::atomic<bool> gRecvStop{false};
int16_t gPendingCmd = -1;
uint8_t gPendingValue[2] = {0, 0};

namespace {
std::mutex gSlotLock;
}  // namespace

bool takePendingSlot(int16_t cmd, const uint8_t value[2]) {
    std::lock_guard<std::mutex> lock(gSlotLock);
    if (gPendingCmd > 0) return false;
    gPendingCmd = cmd;
    gPendingValue[0] = value[0];
    gPendingValue[1] = value[1];
    return true;
}

bool readPendingSlot(int16_t* cmd, uint8_t value[2]) {
    std::lock_guard<std::mutex> lock(gSlotLock);
    if (gPendingCmd == -1) return false;
    *cmd = gPendingCmd;
    value[0] = gPendingValue[0];
    value[1] = gPendingValue[1];
    return true;
}

void emptyPendingSlot() {
    std::lock_guard<std::mutex> lock(gSlotLock);
    gPendingCmd = -1;
    gPendingValue[0] = 0;
    gPendingValue[1] = 0;
}

void closeAdspdSocket() {
    std::lock_guard<std::mutex> lock(gAdspdSocketLock);
    const int fd = gAdspdSocket.load();
    if (fd >= 0) {
        close(fd);
        gAdspdSocket.store(-1);
    }
}

}  // namespace jov
