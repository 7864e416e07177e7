// Counts what one thread's calls do besides computing: heap allocations and
// frees (through AllocProbe), lock acquisitions, waits on other threads,
// wake-ups of waiting threads, and system calls through the C library's
// wrappers of the calls that block or do I/O.
//
// A test program that links jov_call_probe gets its own definitions of those
// functions; each counts on the armed thread and forwards to the next
// definition (the C library's). Counted:
// - locks: pthread_mutex_lock, _trylock, _timedlock, _clocklock and the
//   rwlock acquisitions (std::mutex and android::Mutex end in these);
// - waits: pthread_cond_wait, _timedwait, _clockwait, pthread_join, sem_wait,
//   sem_timedwait;
// - wakes: pthread_cond_signal, _broadcast, sem_post (a futex wake when a
//   thread waits);
// - system calls: read, write, their p-, v- and 64-bit forms, open, openat,
//   creat, close, poll, ppoll, select, pselect, epoll_wait, send, recv,
//   sendto, recvfrom, sendmsg, recvmsg, connect, accept, ioctl, fsync,
//   fdatasync, nanosleep, clock_nanosleep, usleep, sleep, sched_yield, and the
//   stdio calls that reach them: fopen, fclose, fwrite, fflush, fputs,
//   fprintf, vfprintf. Calls the C library makes inside itself are not seen,
//   nor are clock reads (the vDSO serves them without a system call).
//
// Not for the sanitizer builds: their runtimes intercept the same functions.
//
//     jovtest::CallProbe probe;          // arms this thread, counts from zero
//     audiofifo_read(fifo, out, 160);
//     probe.disarm();
//     EXPECT_EQ(probe.counts().locks, 1u);
#ifndef JOV_TESTS_SUPPORT_PROBE_CALL_PROBE_H
#define JOV_TESTS_SUPPORT_PROBE_CALL_PROBE_H

#include <stddef.h>

#include <ostream>

#include "support/probe/alloc_probe.h"

namespace jovtest {

struct CallCounts {
    size_t allocations = 0;
    size_t frees = 0;
    size_t locks = 0;
    size_t waits = 0;
    size_t wakes = 0;
    size_t systemCalls = 0;
};

bool operator==(const CallCounts& a, const CallCounts& b);
std::ostream& operator<<(std::ostream& out, const CallCounts& c);

class CallProbe {
public:
    // Arms the calling thread with every count at zero.
    CallProbe();
    ~CallProbe();
    CallProbe(const CallProbe&) = delete;
    CallProbe& operator=(const CallProbe&) = delete;

    // Counting stops, or starts again, keeping the counts.
    void disarm();
    void arm();
    // Every count to zero, the mutexes seen forgotten.
    void reset();

    CallCounts counts() const;

    // The distinct mutexes (and rwlocks) the armed thread acquired since the
    // last reset, up to kMaxLocksSeen of them; `count` gets how many.
    static constexpr size_t kMaxLocksSeen = 8;
    const void* const* locksSeen(size_t* count) const;

    // True when this program's locks and system calls go through the probe.
    static bool interposed();

private:
    AllocProbe mAllocations;
};

}  // namespace jovtest

#endif  // JOV_TESTS_SUPPORT_PROBE_CALL_PROBE_H
