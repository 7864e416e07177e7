// Process-wide state of the daemon client. Internal.
//
// Locks (the library's own, held only for short steps, never across a
// callback):
// - the socket lock is held for the whole of one outgoing message and around
//   every close of the socket, so the header and payload of one message are
//   never interleaved with another's and nobody sends on a descriptor that
//   is being closed or has been reused;
// - the slot lock makes the test-and-fill of the deferred-request slot one
//   step.
#ifndef JOV_ADSPD_STATE_H
#define JOV_ADSPD_STATE_H

#include <stdint.h>

#include <atomic>
#include <mutex>

#include "jov_adspd.h"

namespace jov {

// The connected socket; -1 when not connected. Changed only under
// gAdspdSocketLock. While the receive thread runs, only it closes the socket
// (adspd_disconnect closes it after joining the thread), so the receive
// thread reads it without the lock.
extern std::atomic<int> gAdspdSocket;
extern std::mutex gAdspdSocketLock;

// The caller's table while connected, else null.
extern std::atomic<const adspd_callbacks*> gAdspdCallbacks;

// Set by the receive thread as it starts, cleared as it ends.
extern std::atomic<bool> gRecvStarted;
// Set by the SIGINT handler; cleared by the receive thread on its way out.
extern std::atomic<bool> gRecvStop;
static_assert(std::atomic<bool>::is_always_lock_free, "the SIGINT handler stores gRecvStop");

// Deferred-request slot: the command to send when the response to command 8
// arrives (-1 when none) and its 2-byte payload as the bytes to send. Guarded
// by the slot lock; use the functions below.
extern int16_t gPendingCmd;
extern uint8_t gPendingValue[2];

// Fills the slot if it is empty; false (nothing changed) when occupied.
bool takePendingSlot(int16_t cmd, const uint8_t value[2]);
// The slot's command and value; false when it is empty.
bool readPendingSlot(int16_t* cmd, uint8_t value[2]);
// Empties the slot: -1, 00 00.
void emptyPendingSlot();

// Closes the socket if it is open and sets it to -1, under the socket lock.
void closeAdspdSocket();

}  // namespace jov

#endif  // JOV_ADSPD_STATE_H
