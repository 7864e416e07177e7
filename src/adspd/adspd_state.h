// Process-wide state of the daemon client. Internal.
//
// Locks (the library's own, held only for short steps, never across a
// callback):
// - the socket lock is held for the whole of one outgoing message and around
//   every change of the socket (connect's store, every close), so the header
//   and payload of one message are never interleaved with another's and
//   nobody sends on a descriptor that is being closed or has been reused;
// - the slot lock makes the test-and-fill of the deferred-request slot one
//   step.
// The receive thread's own lock lives with it in adspd_recv_thread.cpp.
#ifndef JOV_ADSPD_STATE_H
#define JOV_ADSPD_STATE_H

#include <stdint.h>

#include <atomic>

#include "jov_adspd.h"
#include "jov_thread_annotations.h"

namespace jov {

extern jov_mutex_t gAdspdSocketLock;

// The connected socket; -1 when not connected. Atomic, so that its tests and
// the receive thread read it without the lock; it changes only through
// setAdspdSocketLocked. While the receive thread runs, only it closes the
// socket (adspd_disconnect closes it after joining the thread).
extern std::atomic<int> gAdspdSocket;
void setAdspdSocketLocked(int fd) JOV_REQUIRES(gAdspdSocketLock);

// The caller's table while connected, else null.
extern std::atomic<const adspd_callbacks*> gAdspdCallbacks;

// Set by the receive thread as it starts, cleared as it ends.
extern std::atomic<bool> gRecvStarted;
// Set by the SIGINT handler; cleared by the receive thread as it starts and
// on its way out.
extern std::atomic<bool> gRecvStop;
static_assert(std::atomic<bool>::is_always_lock_free, "the SIGINT handler stores gRecvStop");

// Deferred-request slot: the command to send when the response to command 8
// arrives (-1 when none) and its 2-byte payload as the bytes to send. Use the
// functions below.
extern jov_mutex_t gAdspdSlotLock;
extern int16_t gPendingCmd JOV_GUARDED_BY(gAdspdSlotLock);
extern uint8_t gPendingValue[2] JOV_GUARDED_BY(gAdspdSlotLock);

// Fills the slot if it is empty; false (nothing changed) when occupied.
bool takePendingSlot(int16_t cmd, const uint8_t value[2]) JOV_EXCLUDES(gAdspdSlotLock);
// The slot's command and value; false when it is empty.
bool readPendingSlot(int16_t* cmd, uint8_t value[2]) JOV_EXCLUDES(gAdspdSlotLock);
// Empties the slot: -1, 00 00.
void emptyPendingSlot() JOV_EXCLUDES(gAdspdSlotLock);

// Closes the socket if it is open and sets it to -1, under the socket lock.
void closeAdspdSocket() JOV_EXCLUDES(gAdspdSocketLock);

}  // namespace jov

#endif  // JOV_ADSPD_STATE_H
