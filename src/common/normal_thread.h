// The threads the library starts (the logger's writer, the safety ramp, the
// proximity listener, the daemon client's receive thread) are made by audio
// threads, often SCHED_FIFO ones. A thread inherits its creator's policy by
// default, and none of these may run at audio priority: they do file, mixer,
// sensor-service or socket I/O that an audio thread must never wait behind.
// So they run at the normal policy, SCHED_OTHER at static priority 0, whatever
// their creator's. Internal.
#ifndef JOV_COMMON_NORMAL_THREAD_H
#define JOV_COMMON_NORMAL_THREAD_H

#include <pthread.h>

namespace jov {

enum class ThreadEnd { kJoinable, kDetached };

// pthread_create with explicit scheduling attributes (PTHREAD_EXPLICIT_SCHED,
// SCHED_OTHER, priority 0). Returns pthread_create's status. Should a creator
// be refused the normal policy (a SCHED_IDLE caller without RLIMIT_NICE), the
// thread starts with the inherited one rather than not at all.
int startNormalThread(pthread_t* thread, void* (*entry)(void*), void* arg, ThreadEnd end);

// Test seam: the next `count` calls of startNormalThread fail with EAGAIN, as
// when the process has no room for another thread.
void failThreadStartsForTest(int count);

// Moves the calling thread from a real-time policy (SCHED_FIFO, SCHED_RR) to
// SCHED_OTHER at priority 0, its nice value kept; any other policy stays. For a
// thread made by code that takes no attributes. android::Thread::run
// creates with the inherited policy: Debian's libutils ignores the priority
// argument, and Android's only sets the nice value, which a SCHED_FIFO thread
// doesn't use. A thread may always give up a real-time policy.
void leaveRealTimePolicy();

}  // namespace jov

#endif  // JOV_COMMON_NORMAL_THREAD_H
