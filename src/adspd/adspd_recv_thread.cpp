// The receive thread's life: start, SIGINT handler, stop and reclaim.
#include <pthread.h>
#include <signal.h>
#include <string.h>

#include "adspd/adspd_internal.h"
#include "adspd/adspd_state.h"
#include "common/normal_thread.h"
#include "common/scoped_lock.h"
#include "jov_thread_annotations.h"

namespace jov {
namespace {

thread_local bool tOnReceiveThread = false;

jov_mutex_t gThreadLock = PTHREAD_MUTEX_INITIALIZER;
pthread_t gRecvThread JOV_GUARDED_BY(gThreadLock);
enum class ThreadState {
    kNone,     // no thread, or one that detached itself and is ending
    kRunning,  // started, joinable, not yet asked to stop
    kJoining,  // adspd_disconnect has signalled it and joins it
};
ThreadState gThreadState JOV_GUARDED_BY(gThreadLock) = ThreadState::kNone;

void onSigint(int) { gRecvStop.store(true); }

// Process-wide, and left in place: empty mask and no SA_RESTART, so blocked
// calls return when the signal arrives.
void installSigintHandler() {
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = onSigint;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
}

void setSigintBlocked(bool blocked, sigset_t* before) {
    sigset_t sigint;
    sigemptyset(&sigint);
    sigaddset(&sigint, SIGINT);
    pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &sigint, before);
}

// After a peer close nobody will join this thread: it closes the socket and
// detaches itself, both under the thread lock, unless adspd_disconnect is
// already joining it (which then closes the socket after the join). Closing
// before the state says "no thread" keeps a disconnect and a new connect from
// slipping in between, which would have this thread close the next
// connection's socket.
void endAfterPeerClose() JOV_EXCLUDES(gThreadLock) {
    ScopedLock lock(&gThreadLock);
    if (gThreadState == ThreadState::kRunning && pthread_equal(gRecvThread, pthread_self())) {
        closeAdspdSocket();
        pthread_detach(pthread_self());
        gThreadState = ThreadState::kNone;
    }
}

void* adspd_recv_thread(void*) {
    tOnReceiveThread = true;
    installSigintHandler();
    // A SIGINT that reached the process while no receive thread ran is no
    // stop request for this one. SIGINT is still blocked here (see
    // startReceiveThread): adspd_disconnect's signal, however early, is
    // delivered after the flag was cleared.
    gRecvStop.store(false);
    gRecvStarted.store(true);
    // A stop request that is already pending is handled now.
    setSigintBlocked(false, nullptr);

    const RecvEnd end = runReceiveLoop();

    gRecvStop.store(false);
    gRecvStarted.store(false);
    if (end == RecvEnd::kPeerClosed) {
        // Back to disconnected. The socket goes last: as soon as it is -1 a
        // new connection may start, and this thread must touch nothing of it.
        gAdspdCallbacks.store(nullptr);
        endAfterPeerClose();
    }
    return nullptr;
}

}  // namespace

bool receiveThreadStopping() { return tOnReceiveThread && gRecvStop.load(); }

pthread_t receiveThreadHandle() {
    ScopedLock lock(&gThreadLock);
    return gRecvThread;
}

int startReceiveThread() {
    ScopedLock lock(&gThreadLock);
    // The new thread inherits a mask with SIGINT blocked, so a stop request
    // sent before its handler is installed waits instead of ending the
    // process by the default action.
    sigset_t before;
    setSigintBlocked(true, &before);
    const int status =
        startNormalThread(&gRecvThread, adspd_recv_thread, nullptr, ThreadEnd::kJoinable);
    if (status == 0) gThreadState = ThreadState::kRunning;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return status;
}

void stopReceiveThread() {
    pthread_t thread;
    {
        ScopedLock lock(&gThreadLock);
        if (gThreadState != ThreadState::kRunning) return;
        gThreadState = ThreadState::kJoining;
        thread = gRecvThread;
        pthread_kill(thread, SIGINT);
    }
    pthread_join(thread, nullptr);
    ScopedLock lock(&gThreadLock);
    gThreadState = ThreadState::kNone;
}

}  // namespace jov
