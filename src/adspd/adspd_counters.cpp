#include "adspd/adspd_counters.h"

#include <errno.h>

#include <atomic>

namespace jov {
namespace adspd {
namespace {

CounterSet<AdspdCount> gCounters;
// The daemon dropped the connection and none was made since.
std::atomic<bool> gDroppedSinceConnect{false};

AdspdCount failureOf(int status) {
    switch (status) {
        case -EIO:
            return AdspdCount::kFailedIo;
        case -EBUSY:
            return AdspdCount::kFailedBusy;
        case -EINVAL:
            return AdspdCount::kFailedInvalid;
        case -EFBIG:
            return AdspdCount::kFailedTooBig;
        case -ENOTCONN:
            return AdspdCount::kFailedNotConnected;
        default:
            return AdspdCount::kFailedOther;
    }
}

}  // namespace

const char* const kAdspdCountNames[] = {
    "connects",       "disconnects",     "drops by the daemon", "reconnects",
    "requests sent",  "requests failed", "failed -EIO",         "failed -EBUSY",
    "failed -EINVAL", "failed -EFBIG",   "failed -ENOTCONN",    "failed otherwise",
};
static_assert(sizeof(kAdspdCountNames) / sizeof(kAdspdCountNames[0]) ==
                  static_cast<size_t>(AdspdCount::kCount),
              "one name per counter");

CounterSet<AdspdCount>& adspdCounters() { return gCounters; }

void countConnect() {
    gCounters.add(AdspdCount::kConnects);
    if (gDroppedSinceConnect.exchange(false, std::memory_order_relaxed)) {
        gCounters.add(AdspdCount::kReconnects);
    }
}

void countDisconnect() { gCounters.add(AdspdCount::kDisconnects); }

void countDrop() {
    gCounters.add(AdspdCount::kDrops);
    gDroppedSinceConnect.store(true, std::memory_order_relaxed);
}

int countRequest(int result) {
    if (result == 0) {
        gCounters.add(AdspdCount::kRequestsSent);
    } else {
        gCounters.add(AdspdCount::kRequestsFailed);
        gCounters.add(failureOf(result));
    }
    return result;
}

}  // namespace adspd
}  // namespace jov
