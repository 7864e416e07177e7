// adspd_dump (jov_dump.h): the daemon client's connection, read from its
// atomics, the deferred request, read under the slot lock if it is free at
// once, and the counters.
#include <pthread.h>

#include "adspd/adspd_counters.h"
#include "adspd/adspd_state.h"
#include "common/dump_writer.h"
#include "jov_dump.h"

namespace {

enum class Slot { kBusy, kEmpty, kFilled };

// The deferred request, unless the slot lock was held.
Slot tryReadSlot(int16_t* cmd) JOV_NO_THREAD_SAFETY_ANALYSIS {
    if (pthread_mutex_trylock(&jov::gAdspdSlotLock) != 0) return Slot::kBusy;
    *cmd = jov::gPendingCmd;
    pthread_mutex_unlock(&jov::gAdspdSlotLock);
    return *cmd == -1 ? Slot::kEmpty : Slot::kFilled;
}

}  // namespace

extern "C" int adspd_dump(int fd) {
    const int socket = jov::gAdspdSocket.load();
    const bool receiving = jov::gRecvStarted.load();
    const bool callbacks = jov::gAdspdCallbacks.load() != nullptr;
    int16_t pending = -1;
    const Slot slot = tryReadSlot(&pending);

    jov::DumpWriter out;
    out.heading("adspd client");
    if (socket >= 0) {
        out.field("connection", "connected (fd %d)", socket);
    } else {
        out.field("connection", "not connected");
    }
    out.flag("receive thread", receiving);
    out.flag("callbacks", callbacks);
    switch (slot) {
        case Slot::kBusy:
            out.field("deferred request", "busy (slot lock held), not read");
            break;
        case Slot::kEmpty:
            out.field("deferred request", "none");
            break;
        case Slot::kFilled:
            out.field("deferred request", "command %d, awaiting the response to command 8",
                      pending);
            break;
    }
    out.counters(jov::adspd::adspdCounters(), jov::adspd::kAdspdCountNames);
    return out.flushTo(fd);
}
