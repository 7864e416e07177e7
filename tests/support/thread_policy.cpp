/*
 * Runs a caller's function on a SCHED_FIFO thread and finds the threads it started by comparing
 * the ids under /proc/self/task before and after. startFromFifoThread keeps the FifoRun on its own
 * stack and joins the thread before reading the result, so the pointer handed to runAtFifo stays
 * valid. The ids it returns can be passed to allAtNormalPolicy, which asks policyOf about each
 * until all are normal or the time is up.
 */
#include "support/thread_policy.h"

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "support/eventually.h"

namespace jovtest {
namespace {

std::vector<pid_t> threadsOfThisProcess() {
    std::vector<pid_t> tids;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) return tids;
    while (const struct dirent* entry = readdir(dir)) {
        const pid_t tid = static_cast<pid_t>(atoi(entry->d_name));
        // atoi gives 0 for "." and "..", so this test drops them.
        if (tid > 0) tids.push_back(tid);
    }
    closedir(dir);
    // runAtFifo searches this list with binary_search, which needs it sorted.
    std::sort(tids.begin(), tids.end());
    return tids;
}

struct FifoRun {
    const std::function<void()>* start;
    FifoStart result;
};

void* runAtFifo(void* arg) {
    auto* run = static_cast<FifoRun*>(arg);
    const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    const std::vector<pid_t> before = threadsOfThisProcess();
    (*run->start)();
    for (pid_t tid : threadsOfThisProcess()) {
        if (tid != self && !std::binary_search(before.begin(), before.end(), tid)) {
            run->result.started.push_back(tid);
        }
    }
    return nullptr;
}

}  // namespace

const char* const kFifoNotPermitted =
    "SCHED_FIFO is not permitted here (needs root or an RLIMIT_RTPRIO of at least 1)";

FifoStart startFromFifoThread(const std::function<void()>& start) {
    FifoRun run{&start, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    struct sched_param param = {};
    param.sched_priority = 1;
    // With inherited scheduling the new thread would take its creator's policy, and the two
    // settings below would be ignored.
    pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attr, SCHED_FIFO);
    pthread_attr_setschedparam(&attr, &param);
    pthread_t thread;
    const int status = pthread_create(&thread, &attr, runAtFifo, &run);
    pthread_attr_destroy(&attr);
    if (status != 0) return run.result;  // EPERM: not permitted
    pthread_join(thread, nullptr);
    run.result.permitted = true;
    return run.result;
}

ThreadPolicy policyOf(pid_t tid) {
    ThreadPolicy p;
    struct sched_param param = {};
    const int policy = sched_getscheduler(tid);
    // When either call fails, as for a thread that has ended, p keeps its -1 defaults and describe
    // prints "gone".
    if (policy < 0 || sched_getparam(tid, &param) != 0) return p;
    // Linux may report the reset-on-fork flag combined with the policy; without the mask
    // SCHED_FIFO would not compare equal.
    p.policy = policy & ~SCHED_RESET_ON_FORK;
    p.priority = param.sched_priority;
    return p;
}

std::string describe(const ThreadPolicy& p) {
    const char* name = p.policy == SCHED_OTHER  ? "SCHED_OTHER"
                       : p.policy == SCHED_FIFO ? "SCHED_FIFO"
                       : p.policy == SCHED_RR   ? "SCHED_RR"
                       : p.policy < 0           ? "gone"
                                                : "another policy";
    return std::string(name) + " priority " + std::to_string(p.priority);
}

bool allAtNormalPolicy(const std::vector<pid_t>& tids) {
    return eventually(
        [&] {
            for (pid_t tid : tids) {
                const ThreadPolicy p = policyOf(tid);
                if (p.policy != SCHED_OTHER || p.priority != 0) return false;
            }
            return true;
        },
        10000);
}

}  // namespace jovtest
