// The scheduling policy of the threads a call starts: the call is made on a
// SCHED_FIFO thread, as an audio thread would make it, and the threads that
// appeared meanwhile are looked up by id.
#ifndef JOV_TESTS_SUPPORT_THREAD_POLICY_H
#define JOV_TESTS_SUPPORT_THREAD_POLICY_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace jovtest {

struct FifoStart {
    // False when this process may not use SCHED_FIFO (not root, no
    // RLIMIT_RTPRIO); nothing ran then.
    bool permitted = false;
    // Threads of this process that appeared while `start` ran, other than the
    // SCHED_FIFO thread itself.
    std::vector<pid_t> started;
};

// Runs `start` on a new thread at SCHED_FIFO priority 1 and waits for it.
FifoStart startFromFifoThread(const std::function<void()>& start);

// The message a test skips with when SCHED_FIFO is not permitted.
extern const char* const kFifoNotPermitted;

struct ThreadPolicy {
    int policy = -1;  // SCHED_OTHER, SCHED_FIFO, ...; -1 when the thread is gone
    int priority = -1;
};

ThreadPolicy policyOf(pid_t tid);

// "SCHED_OTHER priority 0", for failure messages.
std::string describe(const ThreadPolicy& policy);

// True when every thread in `tids` runs at SCHED_OTHER priority 0, waiting
// up to 10 s for a thread that moves there by itself.
bool allAtNormalPolicy(const std::vector<pid_t>& tids);

}  // namespace jovtest

#endif  // JOV_TESTS_SUPPORT_THREAD_POLICY_H
