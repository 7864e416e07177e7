// The wall clock that timestamped file names are made from. The shipped
// library reads time(); tests fix the time through the seam. Internal.
#ifndef JOV_LOGPOINT_LOG_POINT_CLOCK_H
#define JOV_LOGPOINT_LOG_POINT_CLOCK_H

#include <time.h>

namespace jov {

// Seconds since the epoch, as time() gives them unless a test fixed the clock.
time_t logPointNow();

// Test seam: every later logPointNow() returns `fixed`; nullptr restores time().
void fixLogPointClockForTest(const time_t* fixed);

}  // namespace jov

#endif  // JOV_LOGPOINT_LOG_POINT_CLOCK_H
