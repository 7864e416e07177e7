// Feeds arbitrary byte streams, as a daemon might send them, through the
// daemon client's receive loop and dispatcher.
//
// Input: byte 0 says how the fake daemon writes the stream (0: all at once;
// n: in pieces of n bytes); the rest is the stream, after which the daemon
// hangs up. The callbacks read everything they are given and make requests
// as a caller would (a two-stage switch-on on each event, echoes of key
// values), so the deferred-request path runs too. Checked on every input:
// the loop ends with the hang-up, disconnect_cb runs exactly once, and every
// byte the client sent forms whole, well-formed requests.
#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "adspd/adspd_internal.h"
#include "adspd/adspd_state.h"
#include "common/scoped_lock.h"
#include "jov_adspd.h"

// The client logs through the platform log; here nothing is kept.
extern "C" int __android_log_print(int, const char*, const char*, ...) { return 0; }

namespace {

int gDisconnects = 0;
volatile uint32_t gSink = 0;  // keeps the callbacks' reads from being optimised away

void check(bool condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "adspd_dispatch_fuzzer: %s\n", what);
        abort();
    }
}

void onStatus(int status) {
    check(status == 0 || status == -5 || status == -52, "a status outside 0, -5, -52");
}
void onEvent() { adspd_audio_log_ctrl(1); }
void onMicTest(int status) {
    onStatus(status);
    adspd_mic_test(status);
}
void onAudioLog(int status) {
    onStatus(status);
    adspd_event_log_ctrl(status == 0 ? 1 : 0);
}
void onNoise(int status, uint32_t value32, uint16_t value16, const adspd_noise_estimate* e) {
    onStatus(status);
    gSink = gSink + value32 + value16;
    if (e == nullptr) return;
    const adspd_noise_estimate copy = *e;  // the whole struct, padding included
    for (uint32_t v : copy.values32) gSink = gSink + v;
    for (uint16_t v : copy.values16) gSink = gSink + v;
}
void onVersion(int status, const uint8_t* version) {
    onStatus(status);
    // A caller may take the version for a text: it must end inside the buffer.
    if (version != nullptr)
        gSink = gSink + static_cast<uint32_t>(strlen(reinterpret_cast<const char*>(version)));
}
void onModeTimes(int status, int count, const uint32_t* values) {
    onStatus(status);
    check((values == nullptr) == (count == 0), "mode times: count and pointer disagree");
    for (int i = 0; i < count; ++i) gSink = gSink + values[i];
}
void onDisconnect() { ++gDisconnects; }
void onKeyValue(int status, int32_t key, int32_t value) {
    onStatus(status);
    if (status == 0) adspd_key_value(key, value);
}

const adspd_callbacks kTable = {
    onStatus, onEvent,   onStatus,    onStatus,     onMicTest,  onStatus,
    onStatus, onStatus,  onAudioLog,  onStatus,     onStatus,   onStatus,
    onNoise,  onVersion, onModeTimes, onDisconnect, onKeyValue,
};

uint16_t be16(const std::string& s, size_t at) {
    return static_cast<uint16_t>((static_cast<uint8_t>(s[at]) << 8) |
                                 static_cast<uint8_t>(s[at + 1]));
}

// Every request the callbacks above can make, with its payload length.
void checkRequests(const std::string& sent) {
    size_t at = 0;
    while (at < sent.size()) {
        check(sent.size() - at >= 4, "a request header cut short");
        const uint16_t command = be16(sent, at);
        const uint16_t length = be16(sent, at + 2);
        check(sent.size() - at - 4 >= length, "a request payload cut short");
        switch (command) {
            case ADSPD_CMD_PREPARE:
                check(sent.compare(at + 4, 4, "\x00\x1E\x84\x80", 4) == 0, "command 8's payload");
                break;
            case ADSPD_CMD_EVENT_LOG_CTRL:
            case ADSPD_CMD_AUDIO_LOG_CTRL:
            case ADSPD_CMD_MIC_TEST:
                check(length == 2, "a 16-bit request of another length");
                break;
            case ADSPD_CMD_KEY_VALUE:
                check(length == 8, "a key-value request of another length");
                break;
            default:
                check(false, "a command no callback sends");
        }
        at += 4 + length;
    }
}

// The daemon's side: writes the stream in pieces, then hangs up its sending
// half, and reads what the client sends until the client closes.
void runDaemon(int fd, const uint8_t* stream, size_t size, size_t piece, std::string* sent) {
    size_t written = 0;
    bool hungUp = false;
    for (;;) {
        if (written == size && !hungUp) {
            shutdown(fd, SHUT_WR);
            hungUp = true;
        }
        struct pollfd watched = {fd, static_cast<short>(POLLIN | (hungUp ? 0 : POLLOUT)), 0};
        if (poll(&watched, 1, -1) < 0) continue;
        if ((watched.revents & POLLOUT) != 0 && !hungUp) {
            const size_t n = size - written < piece ? size - written : piece;
            const ssize_t w = send(fd, stream + written, n, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (w > 0) written += static_cast<size_t>(w);
        }
        if ((watched.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char buffer[4096];
            const ssize_t r = recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR)) return;
            if (r > 0) sent->append(buffer, static_cast<size_t>(r));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = data[0] == 0 ? size : data[0];
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;

    {
        jov::ScopedLock lock(&jov::gAdspdSocketLock);
        jov::setAdspdSocketLocked(fds[0]);
    }
    jov::gAdspdCallbacks.store(&kTable);
    gDisconnects = 0;

    std::string sent;
    std::thread daemon(runDaemon, fds[1], data + 1, size - 1, piece, &sent);
    const jov::RecvEnd end = jov::runReceiveLoop();
    check(end == jov::RecvEnd::kPeerClosed, "the loop ended other than by the hang-up");
    check(gDisconnects == 1, "disconnect_cb not called exactly once");

    jov::gAdspdCallbacks.store(nullptr);
    jov::closeAdspdSocket();
    daemon.join();
    close(fds[1]);
    jov::emptyPendingSlot();
    checkRequests(sent);
    return 0;
}
