// Real-time pacing of the library's timed waits (one-second time-outs, 250 ms
// ramp steps, one-second sensor polls). The shipped library always runs at the
// real pace; tests may divide every paced interval to run faster. Internal.
#ifndef JOV_COMMON_PACING_H
#define JOV_COMMON_PACING_H

namespace jov {

// `realMs` divided by the test divisor (1 unless a test changed it), never
// below 1 ms for a positive interval.
int pacedMs(int realMs);

// Test seam: divisor >= 1; 1 restores the real pace.
void setPaceDivisorForTest(int divisor);

}  // namespace jov

#endif  // JOV_COMMON_PACING_H
