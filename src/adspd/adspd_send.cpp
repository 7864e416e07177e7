// Outgoing messages: framing and the socket writes.
#include <errno.h>
#include <sys/socket.h>

#include "adspd/adspd_internal.h"
#include "adspd/adspd_mapped_file.h"
#include "adspd/adspd_state.h"
#include "adspd/adspd_wire.h"
#include "common/scoped_lock.h"

namespace jov {
namespace {

// Writes all `size` bytes, continuing after short counts. MSG_NOSIGNAL: a
// closed peer gives an error, not SIGPIPE. A send interrupted by a signal is
// retried, except on the receive thread while it is being stopped, which must
// not stay blocked on a daemon that has stopped reading. The socket's send
// time-out bounds every wait. *progressed becomes true once a byte went out.
bool sendAll(int fd, const uint8_t* data, size_t size, bool* progressed) {
    while (size > 0) {
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent > 0) {
            *progressed = true;
            data += sent;
            size -= static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR && !receiveThreadStopping()) continue;
        return false;  // an error, the time-out, or a send that made no progress
    }
    return true;
}

// One whole message under the socket lock.
int sendFramed(uint16_t command, const uint8_t* payload, uint16_t length)
    JOV_EXCLUDES(gAdspdSocketLock) {
    ScopedLock lock(&gAdspdSocketLock);
    const int fd = gAdspdSocket.load();
    if (fd < 0) return -ENOTCONN;
    uint8_t header[kAdspdHeaderBytes];
    encodeHeader(header, command, length);
    bool progressed = false;
    if (sendAll(fd, header, sizeof(header), &progressed) &&
        (length == 0 || sendAll(fd, payload, length, &progressed))) {
        return 0;
    }
    // Part of the message is on the wire: the stream can no longer be framed.
    // Shutting the connection down makes the receive thread see its end and
    // report the disconnect, so the owner can connect afresh.
    if (progressed) shutdown(fd, SHUT_RDWR);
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
