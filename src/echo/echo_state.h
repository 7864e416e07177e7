// Process-wide state of the echo control, and how calls are serialised.
// Internal.
//
// Every exported function takes gEchoLock for its whole run and does its work
// through the *Locked functions, which call one another freely. The daemon's
// disconnect callback runs on the daemon client's receive thread while an
// audio thread may be inside one of these calls (possibly sending to the
// daemon); it must never wait for that call. So it only marks a teardown as
// pending and runs it when it can take the lock at once; otherwise the thread
// that holds the lock runs it as it releases the lock (EchoCall's destructor).
#ifndef JOV_ECHO_STATE_H
#define JOV_ECHO_STATE_H

#include <tinyalsa/asoundlib.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "jov_adspd.h"

namespace jov {
namespace echo {

extern std::mutex gEchoLock;

// Holds gEchoLock for one exported call. A teardown the disconnect callback
// left pending runs as soon as the call has the lock, before any step that
// starts the loopback or reconnects (so it never undoes what the call does on
// a new connection), and again as the call releases the lock.
class EchoCall {
public:
    EchoCall();
    ~EchoCall();
    EchoCall(const EchoCall&) = delete;
    EchoCall& operator=(const EchoCall&) = delete;
};

// Asks for the disconnect teardown (streams closed, rate and mic-bias controls
// 0) and runs it now if no call holds the lock, else leaves it to that call.
void requestDisconnectTeardown();
// Runs a pending teardown; gEchoLock held.
void runPendingTeardownLocked();

// State below: guarded by gEchoLock unless atomic.
extern std::atomic<bool> gAdspdConnected;
extern std::atomic<uint32_t> gAdspdErrorCount;
extern std::atomic<uint32_t> gAdspdDisconnectCount;
extern pcm* gLoopbackRx;
extern pcm* gLoopbackTx;
extern pcm_config gLoopbackConfig;
extern adspd_callbacks gEcCallbacks;

// The exported functions' bodies, run with gEchoLock held.
int checkAdspdOkLocked();
int sendEcDspLocked(int enable);
int startLoopbackLocked();
int stopLoopbackLocked();
int setControlLocked(const char* function, const char* control, int value);
int getI2sSampleRateLocked();
int chooseEcrefRateLocked();

// Test seam: closes the streams and the mixer, forgets the daemon connection
// (without disconnecting the client), zeroes the counts and restores the
// load-time configuration.
void resetForTest();

}  // namespace echo
}  // namespace jov

#endif  // JOV_ECHO_STATE_H
