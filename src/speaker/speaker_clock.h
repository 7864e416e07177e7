// Wall clock of the speaker helper's time stamps. The shipped library reads
// gettimeofday; tests may set the time to make the earpiece rules exact.
// Internal: not in include/, not exported.
#ifndef JOV_SPEAKER_CLOCK_H
#define JOV_SPEAKER_CLOCK_H

#include <sys/time.h>

namespace jov {
namespace speaker {

// Now, in seconds and microseconds.
struct timeval wallClockNow();

// Test seam: from now on wallClockNow() returns `now` (until changed again);
// nullptr returns to the system clock.
void setWallClockForTest(const struct timeval* now);

}  // namespace speaker
}  // namespace jov

#endif  // JOV_SPEAKER_CLOCK_H
