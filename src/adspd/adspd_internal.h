// Internal interface of the daemon client, shared by its parts and reachable
// by the tests and the fuzzer; nothing here is exported.
#ifndef JOV_ADSPD_INTERNAL_H
#define JOV_ADSPD_INTERNAL_H

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include "jov_adspd.h"

namespace jov {

// How long connect waits for room in the daemon's listen queue; a stuck
// daemon's queue stays full, and connect then fails with EAGAIN.
constexpr int kAdspdConnectTimeoutMs = 100;

// The bodies of adspd_connect_ver and adspd_disconnect (jov_adspd.h).
int connectDaemon(int version, const adspd_callbacks* callbacks);
void disconnectDaemon();

// Frames and sends one message: the header, then the payload (`length`
// bytes, none when length is 0), both continued after short counts and kept
// together against other senders. Returns 0 when every byte went out,
// -ENOTCONN (-107) when no socket is open, -EIO (-5) when a send failed.
int adspd_send_msg(uint16_t command, uint16_t length, const void* payload);

// Sends a whole file, mapped read-only, as the payload of one message.
// Returns 0, -ENOTCONN (-107), -EFBIG (-27) for 65536 bytes or more, -EIO (-5),
// or the negated system error of stat, open or mmap (an empty file can't be
// mapped: -EINVAL (-22) on Linux).
int adspd_send_file(uint16_t command, const char* path);

// Ends a two-stage request whose second stage can't come any more (the
// connection ended): its member receives -EIO (-5), then the slot is emptied.
// Runs on the receive thread, before disconnect_cb.
void failPendingRequest();

// Hands one received message to the callback table. `payload` is writable
// (values are converted to host order in place), at least 4-byte aligned, and
// null when length is 0. Runs on the receive thread.
void adspd_dispatch(uint16_t command, uint8_t* payload, uint16_t length);

// How the receive loop ended.
enum class RecvEnd {
    kStopped,     // a SIGINT asked it to stop
    kDeaf,        // the wait failed
    kPeerClosed,  // the daemon closed the connection (or a read failed);
                  // disconnect_cb has been called
};

// Reads and dispatches messages from gAdspdSocket until one of the ends
// above. Only complete messages are dispatched. Any thread may run it; the
// receive thread does.
RecvEnd runReceiveLoop();

// Milliseconds of the monotonic clock, for the deadlines of sends and of
// messages being received.
inline int64_t monotonicMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Test seam: what the receive loop allocates each payload with (malloc when
// null). It must return memory that free() releases, or null for a failed
// allocation.
using PayloadAllocator = void* (*)(size_t);
void setPayloadAllocatorForTest(PayloadAllocator allocate);

// Bytes allocated beyond each received payload, zeroed: a callback that
// copies a whole adspd_noise_estimate (with its tail padding) from a
// 98-byte response stays inside the allocation.
constexpr unsigned kRecvPayloadSlack = 8;

// The receive thread: started by connect, stopped and joined by disconnect.
// Its handle and state are guarded by its own lock in adspd_recv_thread.cpp.
// Returns 0, or pthread_create's error when the thread could not be made.
int startReceiveThread();
// The handle of the thread last started (tests signal it).
pthread_t receiveThreadHandle();
// Sends SIGINT to the running receive thread and joins it; nothing when the
// thread has already ended after a peer close (it detached itself then).
void stopReceiveThread();
// True on the receive thread once gRecvStop is set: its blocking sends give
// up then instead of retrying.
bool receiveThreadStopping();

// The member that receives a status-only response with command `c` (bit 15
// cleared), or null for commands that are not status-only.
using AdspdStatusMember = void (*adspd_callbacks::*)(int);
AdspdStatusMember statusMemberFor(uint16_t c);

}  // namespace jov

#endif  // JOV_ADSPD_INTERNAL_H
