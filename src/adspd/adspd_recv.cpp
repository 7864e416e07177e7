// The receive loop: waits for the daemon's messages, reads each one whole and
// dispatches it.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>

#include "adspd/adspd_counters.h"
#include "adspd/adspd_internal.h"
#include "adspd/adspd_state.h"
#include "adspd/adspd_texts.h"
#include "adspd/adspd_wire.h"
#include "common/jov_log.h"

namespace jov {
namespace {

enum class Wait { kReadable, kStop, kInterrupted, kFailed };

// Waits without a time-out until `fd` is readable. SIGINT stays blocked from
// the test of gRecvStop until ppoll has started (ppoll unblocks it
// atomically), so a stop request arriving in between interrupts the wait
// instead of being missed until the next message.
Wait waitReadable(int fd) {
    sigset_t sigint;
    sigset_t before;
    sigemptyset(&sigint);
    sigaddset(&sigint, SIGINT);
    pthread_sigmask(SIG_BLOCK, &sigint, &before);

    Wait result = Wait::kFailed;
    if (gRecvStop.load()) {
        result = Wait::kStop;
    } else {
        sigset_t during = before;
        sigdelset(&during, SIGINT);
        struct pollfd watched = {fd, POLLIN, 0};
        const int ready = ppoll(&watched, 1, nullptr, &during);
        if (ready > 0 && (watched.revents & POLLNVAL) == 0) {
            result = Wait::kReadable;
        } else if (ready < 0 && errno == EINTR) {
            result = gRecvStop.load() ? Wait::kStop : Wait::kInterrupted;
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return result;
}

enum class Read { kComplete, kClosed, kStop, kWaitFailed };

// Reads exactly `size` bytes. The socket is only read when ready, so a
// message that arrives in pieces, however slowly, is read on to its end while
// the connection lives. End of stream or a read error is kClosed.
Read readFully(int fd, uint8_t* buffer, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = recv(fd, buffer + got, size - got, MSG_DONTWAIT);
        if (n > 0) {
            got += static_cast<size_t>(n);
            continue;
        }
        if (n == 0) return Read::kClosed;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return Read::kClosed;
        switch (waitReadable(fd)) {
            case Wait::kReadable:
            case Wait::kInterrupted:  // another signal: the message goes on
                break;
            case Wait::kStop:
                return Read::kStop;
            case Wait::kFailed:
                return Read::kWaitFailed;
        }
    }
    return Read::kComplete;
}

void notifyDisconnect() {
    const adspd_callbacks* table = gAdspdCallbacks.load();
    if (table != nullptr && table->disconnect_cb != nullptr) table->disconnect_cb();
}

// The loop's end for a read that did not complete.
RecvEnd endOfRead(Read read) {
    switch (read) {
        case Read::kStop:
            return RecvEnd::kStopped;
        case Read::kWaitFailed:
            return RecvEnd::kDeaf;
        case Read::kClosed:
        case Read::kComplete:
            break;
    }
    adspd::countDrop();
    notifyDisconnect();
    return RecvEnd::kPeerClosed;
}

}  // namespace

RecvEnd runReceiveLoop() {
    const int fd = gAdspdSocket.load();
    for (;;) {
        // Another signal than a stop request only interrupts the wait: it is
        // waited again. A wait that fails ends the loop, leaving the client
        // deaf until adspd_disconnect.
        const Wait wait = waitReadable(fd);
        if (wait == Wait::kInterrupted) continue;
        if (wait == Wait::kStop) return RecvEnd::kStopped;
        if (wait == Wait::kFailed) return RecvEnd::kDeaf;

        uint8_t header[kAdspdHeaderBytes];
        const Read headerRead = readFully(fd, header, sizeof(header));
        if (headerRead != Read::kComplete) return endOfRead(headerRead);
        const uint16_t command = loadBe16(header);
        const uint16_t length = loadBe16(header + 2);

        uint8_t* payload = nullptr;
        if (length != 0) {
            payload = static_cast<uint8_t*>(malloc(length + kRecvPayloadSlack));
            if (payload == nullptr) {
                JOV_LOGE(adspd::kTag, adspd::kPayloadAllocFailed);
                return RecvEnd::kDeaf;
            }
            memset(payload + length, 0, kRecvPayloadSlack);
            const Read payloadRead = readFully(fd, payload, length);
            if (payloadRead != Read::kComplete) {
                free(payload);
                return endOfRead(payloadRead);
            }
        }
        adspd_dispatch(command, payload, length);
        free(payload);
    }
}

}  // namespace jov
