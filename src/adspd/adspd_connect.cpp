// Connection to the daemon: connect and disconnect.
#include <errno.h>
#include <stddef.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "adspd/adspd_counters.h"
#include "adspd/adspd_internal.h"
#include "adspd/adspd_state.h"
#include "adspd/adspd_texts.h"
#include "common/builtin_paths.h"
#include "common/jov_log.h"
#include "common/scoped_lock.h"

namespace jov {
namespace {

// How long connect waits for the receive thread to report that it runs.
constexpr int kStartPolls = 100;
constexpr useconds_t kStartPollMicros = 1000;

}  // namespace

int connectDaemon(int version, const adspd_callbacks* callbacks) {
    if (version != ADSPD_LIB_VERSION) {
        JOV_LOGE(adspd::kTag, adspd::kVersionMismatch, ADSPD_LIB_VERSION, version);
        return -ECONNREFUSED;
    }
    if (callbacks == nullptr || callbacks->disconnect_cb == nullptr) return -EINVAL;
    if (gAdspdSocket.load() >= 0) return -EISCONN;

    // Close-on-exec: no program the audio process starts holds the connection.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fd;

    // Address length: the family field and the path without its terminator.
    // The path is copied without allocating: connecting must not fail, nor
    // end the process, for want of memory.
    struct sockaddr_un address;
    memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    copyBuiltinPath(BuiltinPath::kAdspdSocket, address.sun_path, sizeof(address.sun_path));
    const size_t pathLength = strlen(address.sun_path);

    // A daemon that is alive but stuck leaves its listen queue full, and a
    // connect to it never completes. A local socket's connect waits for room
    // in that queue under the socket's send time-out and then fails with
    // EAGAIN. (A non-blocking connect gives no bound instead: it fails with
    // EAGAIN at once, and poll can't wait for the queue to have room.)
    const struct timeval connectTimeout = {0, kAdspdConnectTimeoutMs * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &connectTimeout, sizeof(connectTimeout));
    const int connected =
        connect(fd, reinterpret_cast<const struct sockaddr*>(&address),
                static_cast<socklen_t>(offsetof(struct sockaddr_un, sun_path) + pathLength));
    if (connected != 0) {
        const int error = errno;
        close(fd);
        errno = error;  // the caller may tell a full queue (EAGAIN) from a refusal
        return connected;
    }

    // Sends have a deadline of their own (adspd_send.cpp) and don't block.
    const struct timeval receiveTimeout = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &receiveTimeout, sizeof(receiveTimeout));

    {
        ScopedLock lock(&gAdspdSocketLock);
        setAdspdSocketLocked(fd);
    }
    gAdspdCallbacks.store(callbacks);
    // Without its receive thread the connection would take requests and lose
    // every answer and event: no connection is better than a deaf one.
    const int started = startReceiveThread();
    if (started != 0) {
        JOV_LOGE(adspd::kTag, adspd::kReceiveThreadFailed, strerror(started));
        gAdspdCallbacks.store(nullptr);
        closeAdspdSocket();
        return -started;
    }
    for (int polls = 0; !gRecvStarted.load() && polls < kStartPolls; ++polls) {
        usleep(kStartPollMicros);
    }
    adspd::countConnect();
    return 0;
}

void disconnectDaemon() {
    if (gAdspdSocket.load() < 0) return;
    adspd::countDisconnect();
    stopReceiveThread();
    closeAdspdSocket();
    gAdspdCallbacks.store(nullptr);
    // A switch-on still waiting for its second stage has none coming.
    emptyPendingSlot();
}

}  // namespace jov
