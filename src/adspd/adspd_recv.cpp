// The receive loop: waits for the daemon's messages, reads each one whole and
// dispatches it.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>

#include <algorithm>
#include <atomic>

#include "adspd/adspd_counters.h"
#include "adspd/adspd_internal.h"
#include "adspd/adspd_state.h"
#include "adspd/adspd_texts.h"
#include "adspd/adspd_wire.h"
#include "common/jov_log.h"

namespace jov {
namespace {

// From its first byte, a message has this long to arrive whole. A busy
// daemon may pause inside a message for a second or so (longer than the
// socket's receive time-out); one that sends no more of it for this long is
// stuck, and has left a stream that can't be framed.
constexpr int kMessageDeadlineMs = 5000;

enum class Wait { kReadable, kStop, kInterrupted, kTimedOut, kFailed };

// Waits until `fd` is readable, without a time-out when deadlineMs is
// negative. SIGINT stays blocked from the test of gRecvStop until ppoll has
// started (ppoll unblocks it atomically), so a stop request arriving in
// between interrupts the wait instead of being missed until the next message.
Wait waitReadable(int fd, int64_t deadlineMs = -1) {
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
        struct timespec left = {0, 0};
        if (deadlineMs >= 0) {
            const int64_t leftMs = std::max<int64_t>(deadlineMs - monotonicMs(), 0);
            left.tv_sec = static_cast<time_t>(leftMs / 1000);
            left.tv_nsec = static_cast<long>(leftMs % 1000) * 1000000;
        }
        const int ready = ppoll(&watched, 1, deadlineMs >= 0 ? &left : nullptr, &during);
        if (ready > 0 && (watched.revents & POLLNVAL) == 0) {
            result = Wait::kReadable;
        } else if (ready == 0 && deadlineMs >= 0) {
            result = Wait::kTimedOut;
        } else if (ready < 0 && errno == EINTR) {
            result = gRecvStop.load() ? Wait::kStop : Wait::kInterrupted;
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return result;
}

enum class Read { kComplete, kClosed, kStop, kWaitFailed, kTimedOut };

// Reads exactly `size` bytes by the deadline; *got counts those read. The
// socket is only read when ready. End of stream or a read error is kClosed.
Read readFully(int fd, uint8_t* buffer, size_t size, int64_t deadlineMs, size_t* got) {
    *got = 0;
    while (*got < size) {
        const ssize_t n = recv(fd, buffer + *got, size - *got, MSG_DONTWAIT);
        if (n > 0) {
            *got += static_cast<size_t>(n);
            continue;
        }
        if (n == 0) return Read::kClosed;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return Read::kClosed;
        switch (waitReadable(fd, deadlineMs)) {
            case Wait::kReadable:
            case Wait::kInterrupted:  // another signal: the message goes on
                break;
            case Wait::kStop:
                return Read::kStop;
            case Wait::kTimedOut:
                return Read::kTimedOut;
            case Wait::kFailed:
                return Read::kWaitFailed;
        }
    }
    return Read::kComplete;
}

// Reads past `size` bytes by the deadline, through a buffer of its own;
// *got counts those read.
Read skipFully(int fd, size_t size, int64_t deadlineMs, size_t* got) {
    uint8_t scratch[256];
    *got = 0;
    while (*got < size) {
        size_t piece = 0;
        const Read read =
            readFully(fd, scratch, std::min(size - *got, sizeof(scratch)), deadlineMs, &piece);
        *got += piece;
        if (read != Read::kComplete) return read;
    }
    return Read::kComplete;
}

std::atomic<PayloadAllocator> gAllocatePayload{malloc};

void notifyDisconnect() {
    failPendingRequest();  // its second stage can't come any more
    const adspd_callbacks* table = gAdspdCallbacks.load();
    if (table != nullptr && table->disconnect_cb != nullptr) table->disconnect_cb();
}

// The loop's end for a read of a message that did not complete: `got` of
// its `total` bytes had arrived (total is the header's 4 while the header is
// incomplete).
RecvEnd endOfRead(int fd, Read read, size_t got, size_t total) {
    switch (read) {
        case Read::kStop:
            return RecvEnd::kStopped;
        case Read::kWaitFailed:
            return RecvEnd::kDeaf;
        case Read::kTimedOut:
            JOV_LOGE(adspd::kTag, adspd::kMessageStalled, static_cast<unsigned>(got),
                     static_cast<unsigned>(total), kMessageDeadlineMs);
            // Senders fail from now on instead of feeding a stuck peer.
            shutdown(fd, SHUT_RDWR);
            break;
        case Read::kClosed:
            if (got > 0) {
                JOV_LOGE(adspd::kTag, adspd::kMessageCut, static_cast<unsigned>(got),
                         static_cast<unsigned>(total));
            }
            break;
        case Read::kComplete:
            break;
    }
    adspd::countDrop();
    notifyDisconnect();
    return RecvEnd::kPeerClosed;
}

}  // namespace

void setPayloadAllocatorForTest(PayloadAllocator allocate) {
    gAllocatePayload.store(allocate != nullptr ? allocate : malloc);
}

RecvEnd runReceiveLoop() {
    const int fd = gAdspdSocket.load();
    for (;;) {
        // Another signal than a stop request only interrupts the wait: it is
        // waited again. A wait that fails ends the loop, leaving the client
        // deaf until adspd_disconnect.
        const Wait wait = waitReadable(fd);
        if (wait == Wait::kInterrupted) continue;
        if (wait == Wait::kStop) return RecvEnd::kStopped;
        if (wait != Wait::kReadable) return RecvEnd::kDeaf;

        const int64_t deadlineMs = monotonicMs() + kMessageDeadlineMs;
        uint8_t header[kAdspdHeaderBytes];
        size_t got = 0;
        const Read headerRead = readFully(fd, header, sizeof(header), deadlineMs, &got);
        if (headerRead != Read::kComplete) return endOfRead(fd, headerRead, got, sizeof(header));
        const uint16_t command = loadBe16(header);
        const uint16_t length = loadBe16(header + 2);

        uint8_t* payload = nullptr;
        if (length != 0) {
            payload = static_cast<uint8_t*>(gAllocatePayload.load()(length + kRecvPayloadSlack));
            if (payload == nullptr) {
                // The stream stays framed and the client keeps listening:
                // the payload is read past, and the message is dispatched
                // without it, so that its member learns that its response
                // failed (-EIO) instead of the client going deaf.
                JOV_LOGE(adspd::kTag, adspd::kPayloadAllocFailed);
                const Read skipped = skipFully(fd, length, deadlineMs, &got);
                if (skipped != Read::kComplete) {
                    return endOfRead(fd, skipped, sizeof(header) + got, sizeof(header) + length);
                }
                adspd_dispatch(command, nullptr, 0);
                continue;
            }
            memset(payload + length, 0, kRecvPayloadSlack);
            const Read payloadRead = readFully(fd, payload, length, deadlineMs, &got);
            if (payloadRead != Read::kComplete) {
                free(payload);
                return endOfRead(fd, payloadRead, sizeof(header) + got, sizeof(header) + length);
            }
        }
        adspd_dispatch(command, payload, length);
        free(payload);
    }
}

}  // namespace jov
