// Outgoing messages: framing and the socket writes.
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include "adspd/adspd_internal.h"
#include "adspd/adspd_mapped_file.h"
#include "adspd/adspd_state.h"
#include "adspd/adspd_texts.h"
#include "adspd/adspd_wire.h"
#include "common/jov_log.h"
#include "common/scoped_lock.h"

namespace jov {
namespace {

// How long one message may take to go out, from the moment its sender has
// the socket: a daemon that takes none of it, or too little, in this time is
// stuck.
constexpr int kSendDeadlineMs = 1000;

enum class Sent { kAll, kFailed, kTimedOut };

// Writes all `size` bytes by the deadline, continuing after short counts.
// Sends don't block (MSG_DONTWAIT); a full socket is waited on by poll for
// what is left of the time. MSG_NOSIGNAL: a closed peer gives an error, not
// SIGPIPE. A wait interrupted by a signal goes on, except on the receive
// thread while it is being stopped, which must not stay blocked on a daemon
// that has stopped reading. *progressed becomes true once a byte went out.
Sent sendAll(int fd, const uint8_t* data, size_t size, int64_t deadlineMs, bool* progressed) {
    while (size > 0) {
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            *progressed = true;
            data += sent;
            size -= static_cast<size_t>(sent);
            continue;
        }
        if (sent == 0) return Sent::kFailed;
        if (errno == EINTR && !receiveThreadStopping()) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return Sent::kFailed;
        const int64_t leftMs = deadlineMs - monotonicMs();
        if (leftMs <= 0) return Sent::kTimedOut;
        struct pollfd watched = {fd, POLLOUT, 0};
        if (poll(&watched, 1, static_cast<int>(leftMs)) < 0 &&
            (errno != EINTR || receiveThreadStopping())) {
            return Sent::kFailed;
        }
    }
    return Sent::kAll;
}

// One whole message under the socket lock.
int sendFramed(uint16_t command, const uint8_t* payload, uint16_t length)
    JOV_EXCLUDES(gAdspdSocketLock) {
    ScopedLock lock(&gAdspdSocketLock);
    const int fd = gAdspdSocket.load();
    if (fd < 0) return -ENOTCONN;
    const int64_t deadlineMs = monotonicMs() + kSendDeadlineMs;
    uint8_t header[kAdspdHeaderBytes];
    encodeHeader(header, command, length);
    bool progressed = false;
    Sent sent = sendAll(fd, header, sizeof(header), deadlineMs, &progressed);
    if (sent == Sent::kAll && length != 0) {
        sent = sendAll(fd, payload, length, deadlineMs, &progressed);
    }
    if (sent == Sent::kAll) return 0;
    // A daemon that took nothing in time is stuck, and every later message
    // would wait as long; with part of a message on the wire the stream can
    // no longer be framed. Either way the connection is shut down: senders
    // waiting for the lock fail at once, and the receive thread sees the end
    // and reports the disconnect, so the owner can connect afresh.
    if (sent == Sent::kTimedOut)
        JOV_LOGE(adspd::kTag, adspd::kSendTimedOut, command, kSendDeadlineMs);
    if (sent == Sent::kTimedOut || progressed) shutdown(fd, SHUT_RDWR);
    return -EIO;
}

}  // namespace

int adspd_send_msg(uint16_t command, uint16_t length, const void* payload) {
    if (gAdspdSocket.load() < 0) return -ENOTCONN;
    return sendFramed(command, static_cast<const uint8_t*>(payload), length);
}

int adspd_send_file(uint16_t command, const char* path) {
    if (gAdspdSocket.load() < 0) return -ENOTCONN;
    MappedFile file;
    const int error = file.open(path);
    if (error != 0) return error;
    return sendFramed(command, file.data(), static_cast<uint16_t>(file.size()));
}

}  // namespace jov
