// Bookkeeping of the detached ramp threads. Nobody joins a ramp thread, so a
// helper must not be freed while one of its threads may still wake up and lock
// it: each thread is counted from just before its start until the last thing
// it does, and the helper's destructor waits for its count to reach 0.
// Internal: not in include/, not exported.
#ifndef JOV_SPEAKER_RAMP_THREADS_H
#define JOV_SPEAKER_RAMP_THREADS_H

namespace jov {
namespace speaker {

// Counts a thread of `owner` that is about to be started; false, counting
// nothing, when there is no memory to count it: the thread must not start.
bool rampThreadStarting(const void* owner);
// The thread ended (or failed to start); `owner` is not touched. Harmless
// after a rampThreadStarting() that counted nothing: only the first thread
// of an owner needs memory, and then no entry of it exists.
void rampThreadEnded(const void* owner);
// Waits until no counted thread of `owner` is left.
void waitForRampThreads(const void* owner);
// Counted threads of `owner` right now.
int liveRampThreads(const void* owner);

// Whether this start of a ramp thread is to fail (test seam; never in the
// shipped library unless a test asked for it).
bool rampThreadStartMustFail();
// Test seam: the next `count` starts of a ramp thread fail.
void failRampThreadStartsForTest(int count);

}  // namespace speaker
}  // namespace jov

#endif  // JOV_SPEAKER_RAMP_THREADS_H
