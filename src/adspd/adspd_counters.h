// Counters of the daemon client, process-wide like its connection. Each count
// is a relaxed atomic addition. Internal.
#ifndef JOV_ADSPD_ADSPD_COUNTERS_H
#define JOV_ADSPD_ADSPD_COUNTERS_H

#include "common/counter_set.h"

namespace jov {
namespace adspd {

enum class AdspdCount {
    kConnects,
    kDisconnects,  // by adspd_disconnect
    kDrops,        // the daemon closed the connection
    kReconnects,   // connects after a drop
    kRequestsSent,
    kRequestsFailed,
    // The failed requests by status.
    kFailedIo,            // -EIO
    kFailedBusy,          // -EBUSY: the deferred-request slot was taken
    kFailedInvalid,       // -EINVAL: no callback, no path, or a file mmap refused
    kFailedTooBig,        // -EFBIG
    kFailedNotConnected,  // -ENOTCONN
    kFailedOther,
    kCount
};

// Names in the dump, in AdspdCount order.
extern const char* const kAdspdCountNames[];

CounterSet<AdspdCount>& adspdCounters();

// A connection was made; a drop before it makes it a reconnect.
void countConnect();
void countDisconnect();
void countDrop();
// Counts a request's result and returns it.
int countRequest(int result);

}  // namespace adspd
}  // namespace jov

#endif  // JOV_ADSPD_ADSPD_COUNTERS_H
