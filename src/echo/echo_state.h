// Process-wide state of the echo control, and how calls are serialised.
// Internal.
//
// Every exported function holds gEchoLock for its whole run (an EchoCall) and
// does its work through the *Locked functions, which call one another freely.
// The daemon's disconnect callback runs on the daemon client's receive thread
// while an audio thread may be inside one of these calls (possibly sending to
// the daemon); it must never wait for that call. So it only marks a teardown
// as pending and runs it when it can take the lock at once; otherwise the
// thread that holds the lock runs it, at the points EchoCall and
// checkAdspdOkLocked give. A call that sets the reference up compares
// gTeardownCount around its steps and does them again when a teardown undid
// them.
#ifndef JOV_ECHO_STATE_H
#define JOV_ECHO_STATE_H

#include <tinyalsa/asoundlib.h>

#include <atomic>
#include <cstdint>

#include "common/scoped_lock.h"
#include "jov_adspd.h"
#include "jov_thread_annotations.h"

namespace jov {
namespace echo {

extern jov_mutex_t gEchoLock;

// Runs a teardown left pending when it can have the lock at once (see
// requestDisconnectTeardown); the caller must not hold the lock.
void runPendingTeardown() JOV_EXCLUDES(gEchoLock);

// Holds gEchoLock for one exported call. A teardown the disconnect callback
// left pending runs as soon as the call has the lock, again before the call
// reconnects (checkAdspdOkLocked; so it never undoes what the call does on a
// new connection), and once more after the call has released the lock.
class JOV_SCOPED_CAPABILITY EchoCall {
public:
    EchoCall() JOV_ACQUIRE(gEchoLock);
    ~EchoCall() JOV_RELEASE();
    EchoCall(const EchoCall&) = delete;
    EchoCall& operator=(const EchoCall&) = delete;

private:
    struct TeardownAfterRelease {
        ~TeardownAfterRelease() { runPendingTeardown(); }
    };
    // Members are destroyed in reverse order: the lock is released first.
    TeardownAfterRelease mAfterRelease;
    ScopedLock mLock;
};

// Asks for the disconnect teardown (streams closed, rate and mic-bias controls
// 0) and runs it now if no call holds the lock, else leaves it to that call.
void requestDisconnectTeardown() JOV_EXCLUDES(gEchoLock);
// Runs a pending teardown.
void runPendingTeardownLocked() JOV_REQUIRES(gEchoLock);
// Disconnect teardowns run so far: a call compares it before and after its
// steps to learn whether a teardown undid them.
extern uint32_t gTeardownCount JOV_GUARDED_BY(gEchoLock);

// State below: guarded by gEchoLock unless atomic.
extern std::atomic<bool> gAdspdConnected;
extern std::atomic<uint32_t> gAdspdErrorCount;
extern std::atomic<uint32_t> gAdspdDisconnectCount;
extern pcm* gLoopbackRx JOV_GUARDED_BY(gEchoLock);
extern pcm* gLoopbackTx JOV_GUARDED_BY(gEchoLock);
extern pcm_config gLoopbackConfig JOV_GUARDED_BY(gEchoLock);
extern adspd_callbacks gEcCallbacks JOV_GUARDED_BY(gEchoLock);

// The exported functions' bodies, run with gEchoLock held.
void setEchoControlLocked(int route, int enable) JOV_REQUIRES(gEchoLock);
int checkAdspdOkLocked() JOV_REQUIRES(gEchoLock);
int recognitionCtrlLocked(bool pause) JOV_REQUIRES(gEchoLock);
int sendEcDspLocked(int enable) JOV_REQUIRES(gEchoLock);
// The key-value request of send_ec_dsp on the connection there is, without
// connecting first: 1 when it was sent.
int tellDspLocked(int enable) JOV_REQUIRES(gEchoLock);
int startLoopbackLocked() JOV_REQUIRES(gEchoLock);
int stopLoopbackLocked() JOV_REQUIRES(gEchoLock);
int setControlLocked(const char* function, const char* control, int value) JOV_REQUIRES(gEchoLock);
int getI2sSampleRateLocked() JOV_REQUIRES(gEchoLock);
int chooseEcrefRateLocked() JOV_REQUIRES(gEchoLock);
// dsp_disconnect_cb's body; runs on the daemon client's receive thread.
void onDaemonDisconnect() JOV_EXCLUDES(gEchoLock);

// Test seam: closes the streams and the mixer, forgets the daemon connection
// (without disconnecting the client), zeroes the counts and restores the
// load-time configuration.
void resetForTest() JOV_EXCLUDES(gEchoLock);

}  // namespace echo
}  // namespace jov

// The mixer of the sound card (exported, jov_echo_control.h).
extern "C" struct mixer* gMixer JOV_GUARDED_BY(jov::echo::gEchoLock);

#endif  // JOV_ECHO_STATE_H
