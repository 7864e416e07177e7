// Connection to the daemon: connect and disconnect.
#include <errno.h>
#include <stddef.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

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
    struct sockaddr_un address;
    memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // Copied, not allocated: a connect that finds no memory must not throw.
    copyBuiltinPath(BuiltinPath::kAdspdSocket, address.sun_path, sizeof(address.sun_path));
    const size_t pathLength = strlen(address.sun_path);
    const int connected =
        connect(fd, reinterpret_cast<const struct sockaddr*>(&address),
                static_cast<socklen_t>(offsetof(struct sockaddr_un, sun_path) + pathLength));
    if (connected != 0) {
        close(fd);
        return connected;
    }

    struct timeval timeout = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    // A daemon that stops reading must not block a sender, and with it every
    // other sender, the deferred send and adspd_disconnect, for ever.
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));

    {
        ScopedLock lock(&gAdspdSocketLock);
        setAdspdSocketLocked(fd);
    }
    gAdspdCallbacks.store(callbacks);
    startReceiveThread();
    for (int polls = 0; !gRecvStarted.load() && polls < kStartPolls; ++polls) {
        usleep(kStartPollMicros);
    }
    return 0;
}

void disconnectDaemon() {
    if (gAdspdSocket.load() < 0) return;
    stopReceiveThread();
    closeAdspdSocket();
    gAdspdCallbacks.store(nullptr);
}

}  // namespace jov
