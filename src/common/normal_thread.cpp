/*
 * Starts threads under explicit scheduling attributes and lowers a running thread from real-time.
 * A start first consults the test's failure counter, then creates the thread, with one more try
 * under inherited scheduling if permission is refused.
 */
#include "common/normal_thread.h"

#include <errno.h>
#include <sched.h>

#include <atomic>

namespace jov {
namespace {

// Starts still to fail, set by a test; an atomic, read at every start.
std::atomic<int> gFailingStarts{0};

bool startMustFail() {
    int left = gFailingStarts.load(std::memory_order_relaxed);
    // A failed exchange reloads left, so racing starts use up each failure once: with 1 left, only
    // one of two callers fails.
    while (left > 0 && !gFailingStarts.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0;
}

}  // namespace

void failThreadStartsForTest(int count) { gFailingStarts.store(count); }

int startNormalThread(pthread_t* thread, void* (*entry)(void*), void* arg, ThreadEnd end) {
    if (startMustFail()) return EAGAIN;
    pthread_attr_t attr;
    int status = pthread_attr_init(&attr);
    if (status != 0) return status;
    const int detach =
        end == ThreadEnd::kDetached ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE;
    struct sched_param normal = {};
    normal.sched_priority = 0;
    pthread_attr_setdetachstate(&attr, detach);
    // Without this, pthread_create would ignore the policy and priority set below and use the
    // creator's.
    pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attr, SCHED_OTHER);
    pthread_attr_setschedparam(&attr, &normal);
    status = pthread_create(thread, &attr, entry, arg);
    // Other errors, such as EAGAIN, go straight back to the caller.
    if (status == EPERM) {
        pthread_attr_setinheritsched(&attr, PTHREAD_INHERIT_SCHED);
        status = pthread_create(thread, &attr, entry, arg);
    }
    pthread_attr_destroy(&attr);
    return status;
}

void leaveRealTimePolicy() {
    int policy = SCHED_OTHER;
    struct sched_param param = {};
    if (pthread_getschedparam(pthread_self(), &policy, &param) != 0) return;
    if (policy != SCHED_FIFO && policy != SCHED_RR) return;
    param.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
}

}  // namespace jov
