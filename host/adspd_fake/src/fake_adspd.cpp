/*
 * Plays the server end of a Unix stream socket whose messages are a 16-bit command, a 16-bit
 * payload length and the payload, all big-endian. A single thread in serve() polls a wake pipe,
 * the listening socket and at most one client, and while it runs only that thread closes the
 * client's descriptor. Other threads change state under mLock, call wake(), and wait on mChanged
 * where they need the effect to have happened. Bytes from the client are cut into messages,
 * recorded, and answered from scripted replies first, then by the responder; answers queue in
 * mOutgoing until the socket takes them.
 */
#include "adspd_fake/fake_adspd.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>

namespace jovfake {

std::string be16(uint16_t value) {
    return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

std::string be32(uint32_t value) {
    return be16(static_cast<uint16_t>(value >> 16)) + be16(static_cast<uint16_t>(value));
}

// The length field holds 16 bits, so a payload must not exceed 65535 bytes.
std::string encodeMessage(uint16_t command, const std::string& payload) {
    return be16(command) + be16(static_cast<uint16_t>(payload.size())) + payload;
}

// The status is part of the payload and counts in its length: a 9-byte rest gives a length field
// of 11.
std::string encodeResponse(uint16_t command, uint16_t status, const std::string& rest) {
    return encodeMessage(static_cast<uint16_t>(command | kResponseBit), be16(status) + rest);
}

std::vector<AdspdMessage> parseMessages(const std::string& stream, size_t* consumed,
                                        int connection) {
    std::vector<AdspdMessage> found;
    size_t at = 0;
    auto byteAt = [&stream](size_t i) { return static_cast<uint8_t>(stream[i]); };
    while (stream.size() - at >= 4) {
        const uint16_t command = static_cast<uint16_t>((byteAt(at) << 8) | byteAt(at + 1));
        const size_t length = static_cast<size_t>((byteAt(at + 2) << 8) | byteAt(at + 3));
        // A message whose payload is still incomplete stays unconsumed, header included. With 10
        // bytes that start with a message of length 2, consumed is 6 and the last 4 bytes wait for
        // more data.
        if (stream.size() - at - 4 < length) break;
        found.push_back({connection, command, stream.substr(at + 4, length)});
        at += 4 + length;
    }
    if (consumed != nullptr) *consumed = at;
    return found;
}

std::string okResponse(const AdspdMessage& request) {
    const uint16_t command = static_cast<uint16_t>(request.command & ~kResponseBit);
    switch (command) {
        case 10:  // 16-bit value, 32-bit value, 90-byte record
            return encodeResponse(command, 0, be16(1) + be32(2) + std::string(90, '\0'));
        case 11:
            // The explicit 9 keeps the terminating NUL after the 8 visible characters.
            return encodeResponse(command, 0, std::string("fake-1.0", 9));
        case 14:
            return encodeResponse(command, 0, be32(1000) + be32(2000));
        case 15:  // echoes the request's key and value
            return encodeResponse(
                command, 0,
                request.payload.size() >= 8 ? request.payload.substr(0, 8) : std::string(8, '\0'));
        default:
            return encodeResponse(command, 0);
    }
}

// Any failure returns before mListenFd is set and the thread started, so the destructor has only
// the parts that were made to undo.
FakeAdspd::FakeAdspd(std::string socketPath) : mPath(std::move(socketPath)) {
    if (pipe2(mWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    struct sockaddr_un address;
    memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // The path must be shorter than sun_path, so that the zeroed address still ends it with a NUL.
    if (mPath.size() >= sizeof(address.sun_path)) {
        close(fd);
        return;
    }
    memcpy(address.sun_path, mPath.c_str(), mPath.size());
    // A socket file left by an earlier run would make bind() fail with EADDRINUSE.
    unlink(mPath.c_str());
    if (bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(fd, 8) != 0) {
        close(fd);
        return;
    }
    mListenFd = fd;
    mThread = std::thread(&FakeAdspd::serve, this);
}

// The thread must be joined before any descriptor is closed, because it polls and uses them
// without further checks. The socket file is removed only if this object bound it.
FakeAdspd::~FakeAdspd() {
    {
        std::lock_guard<std::mutex> lock(mLock);
        mStopping = true;
    }
    wake();
    if (mThread.joinable()) mThread.join();
    if (mClientFd >= 0) close(mClientFd);
    for (int fd : mQueueFillers) close(fd);
    if (mListenFd >= 0) {
        close(mListenFd);
        unlink(mPath.c_str());
    }
    for (int fd : mWakePipe) {
        if (fd >= 0) close(fd);
    }
}

// Makes the serving thread's poll return so that it rebuilds its poll set. Change the state under
// mLock before calling this; otherwise the thread could use up the wake-up and go back to sleep on
// the old state.
void FakeAdspd::wake() {
    const char byte = 1;
    // A full pipe already holds a wake-up.
    while (write(mWakePipe[1], &byte, 1) < 0 && errno == EINTR) {
    }
}

bool FakeAdspd::accepting() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mAccepting;
}

int FakeAdspd::connections() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mConnections;
}

bool FakeAdspd::clientConnected() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mClientFd >= 0;
}

// Runs done with mLock held, so done must read the fields directly: calling an accessor such as
// clientConnected() would lock the mutex twice. Returns false if done is still false at the
// timeout.
bool FakeAdspd::waitFor(int timeoutMs, const std::function<bool()>& done) {
    std::unique_lock<std::mutex> lock(mLock);
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

// The count covers connections since construction, including those already closed.
bool FakeAdspd::waitForConnections(int count, int timeoutMs) {
    return waitFor(timeoutMs, [&] { return mConnections >= count; });
}

// Also true at once when no client has connected yet.
bool FakeAdspd::waitForClientGone(int timeoutMs) {
    return waitFor(timeoutMs, [&] { return mClientFd < 0; });
}

std::string FakeAdspd::received() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mReceived;
}

std::vector<AdspdMessage> FakeAdspd::messages() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mMessages;
}

bool FakeAdspd::waitForBytes(size_t count, int timeoutMs) {
    return waitFor(timeoutMs, [&] { return mReceived.size() >= count; });
}

bool FakeAdspd::waitForMessages(size_t count, int timeoutMs) {
    return waitFor(timeoutMs, [&] { return mMessages.size() >= count; });
}

size_t FakeAdspd::incompleteBytes() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mIncoming.size();
}

bool FakeAdspd::send(const std::string& bytes, int timeoutMs) {
    int connection;
    uint64_t target;
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (mClientFd < 0) return false;
        mOutgoing += bytes;
        connection = mConnections;
        // mWritten counts bytes over all connections, and queued bytes go out first. With 100
        // written, 20 queued and 10 new bytes, the target is 130.
        target = mWritten + mOutgoing.size();
    }
    wake();
    auto gone = [&] { return mClientFd < 0 || mConnections != connection; };
    waitFor(timeoutMs, [&] { return mWritten >= target || gone(); });
    std::lock_guard<std::mutex> lock(mLock);
    // The connection must match too, because bytes written to a later client also raise mWritten.
    // True means the kernel took the bytes, not that the client has read them.
    return mWritten >= target && mConnections == connection;
}

// Once the listed sizes run out, the rest goes in one piece: 10 bytes with pieces {3, 4} are sent
// as 3, 4 and 3. Each piece must be written before the pause starts, and there is no pause after
// the last.
bool FakeAdspd::sendInPieces(const std::string& bytes, const std::vector<size_t>& pieces,
                             int pauseMs) {
    size_t at = 0;
    for (size_t i = 0; at < bytes.size(); ++i) {
        const size_t size = i < pieces.size() ? pieces[i] : bytes.size() - at;
        if (!send(bytes.substr(at, size))) return false;
        at += size;
        if (at < bytes.size()) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return true;
}

void FakeAdspd::hangUp() { askServeThread(Request::kHangUp); }

void FakeAdspd::stopReading() { askServeThread(Request::kStopReading); }

// The serving thread sets mRequest back to kNone once it has acted, so the wait lets the caller
// see the effect on return, unless kDefaultWaitMs runs out first.
void FakeAdspd::askServeThread(Request request) {
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (mClientFd < 0) return;
        mRequest = request;
    }
    wake();
    waitFor(kDefaultWaitMs, [&] { return mRequest == Request::kNone; });
}

// Counts from the messages recorded so far: with 5 recorded, nth = 2 hangs up at the 7th. That
// message is recorded but gets no answer, nor do others that came in the same read.
void FakeAdspd::hangUpOnMessage(size_t nth) {
    std::lock_guard<std::mutex> lock(mLock);
    mHangUpAtMessages = mMessages.size() + nth;
}

void FakeAdspd::hangUpOnAccept() {
    std::lock_guard<std::mutex> lock(mLock);
    mHangUpOnAccept = true;
}

void FakeAdspd::stopAccepting() {
    {
        std::lock_guard<std::mutex> lock(mLock);
        mAccepting = false;
    }
    // The serving thread may be in a poll that watches the listening socket.
    wake();
    // Until the thread has rebuilt its poll set, a connection could still be accepted. The socket
    // stays open, so later clients wait in its queue.
    waitFor(kDefaultWaitMs, [&] { return !mServeWatchesListen; });
}

int FakeAdspd::fillListenQueue() {
    stopAccepting();
    struct sockaddr_un address;
    memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, mPath.c_str(), mPath.size());
    int made = 0;
    for (;;) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) break;
        // A full queue fails a non-blocking connect at once with EAGAIN.
        if (connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0) {
            close(fd);
            break;
        }
        std::lock_guard<std::mutex> lock(mLock);
        // The descriptors stay open until destruction, so that their places in the queue remain
        // taken.
        mQueueFillers.push_back(fd);
        ++made;
    }
    return made;
}

// Unlike stopReading(), this leaves the socket itself alone, so the client sees an open connection
// whose buffers fill up. The stall also applies to later clients.
void FakeAdspd::stallReading() {
    {
        std::lock_guard<std::mutex> lock(mLock);
        mReadStalled = true;
    }
    wake();
    waitFor(kDefaultWaitMs, [&] { return !mServeReads; });
}

// Replies for one command are used in the order given, one per message, and go out as raw bytes
// without any encoding.
void FakeAdspd::replyOnce(uint16_t command, std::string reply) {
    std::lock_guard<std::mutex> lock(mLock);
    mScripted[static_cast<uint16_t>(command & ~kResponseBit)].push_back(std::move(reply));
}

void FakeAdspd::setResponder(Responder responder) {
    std::lock_guard<std::mutex> lock(mLock);
    mResponder = std::move(responder);
}

void FakeAdspd::serve() {
    for (;;) {
        struct pollfd fds[3];
        nfds_t count = 0;
        {
            std::lock_guard<std::mutex> lock(mLock);
            if (mStopping) return;
            fds[count++] = {mWakePipe[0], POLLIN, 0};
            // The listening socket keeps its slot even when not watched, so that the client is at
            // index 2 whenever count is 3.
            fds[count++] = {mListenFd, static_cast<short>(mAccepting ? POLLIN : 0), 0};
            mServeWatchesListen = mAccepting;
            mServeReads = !mReadStalled;
            mChanged.notify_all();
            if (mClientFd >= 0) {
                short events = mReadShut || mReadStalled ? 0 : POLLIN;
                // Ask for POLLOUT only with data queued; an idle socket is nearly always writable
                // and would make the loop spin.
                if (!mOutgoing.empty()) events |= POLLOUT;
                fds[count++] = {mClientFd, events, 0};
            }
        }
        if (poll(fds, count, -1) < 0) continue;  // EINTR
        if (fds[0].revents != 0) {
            char drained[64];
            while (read(mWakePipe[0], drained, sizeof(drained)) > 0) {
            }
            handleRequest();
        }
        // handleRequest() may just have closed this client, so writeClient() and readClient()
        // check mClientFd again.
        if (count == 3 && (fds[2].revents & POLLOUT) != 0) writeClient();
        if (count == 3 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            readClient(fds[2].revents);
        }
        // Accepting comes last because it replaces mClientFd; done earlier, the old client's
        // events would be applied to the new one.
        if ((fds[1].revents & POLLIN) != 0 && accepting()) acceptClient();
    }
}

void FakeAdspd::handleRequest() {
    std::lock_guard<std::mutex> lock(mLock);
    if (mRequest == Request::kHangUp && mClientFd >= 0) {
        close(mClientFd);
        mClientFd = -1;
    } else if (mRequest == Request::kStopReading && mClientFd >= 0) {
        shutdown(mClientFd, SHUT_RD);
        // After the shutdown the socket polls as readable and recv() reports end of stream. This
        // flag makes the loop ignore that, so the connection stays up for writing.
        mReadShut = true;
    }
    // Cleared even when there was no client to act on, so that askServeThread() does not wait for
    // its full timeout.
    mRequest = Request::kNone;
    mChanged.notify_all();
}

void FakeAdspd::acceptClient() {
    const int fd = accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::lock_guard<std::mutex> lock(mLock);
    // One client at a time, as the real daemon serves this library.
    if (mClientFd >= 0) close(mClientFd);
    mClientFd = fd;
    mReadShut = false;
    mIncoming.clear();
    mOutgoing.clear();
    // Counted before a possible hang-up below, so waitForConnections() also sees a connection that
    // is dropped at once.
    ++mConnections;
    if (mHangUpOnAccept) {
        mHangUpOnAccept = false;
        closeClient();
    }
    mChanged.notify_all();
}

// The caller must hold mLock. Unfinished input and unsent output are dropped, while mReceived and
// mMessages keep their history.
void FakeAdspd::closeClient() {
    if (mClientFd >= 0) close(mClientFd);
    mClientFd = -1;
    mIncoming.clear();
    mOutgoing.clear();
    mChanged.notify_all();
}

void FakeAdspd::writeClient() {
    std::lock_guard<std::mutex> lock(mLock);
    if (mClientFd < 0 || mOutgoing.empty()) return;
    const ssize_t sent =
        ::send(mClientFd, mOutgoing.data(), mOutgoing.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
        // The socket may take only part of the data; the rest stays queued for the next POLLOUT.
        mOutgoing.erase(0, static_cast<size_t>(sent));
        mWritten += static_cast<uint64_t>(sent);
        mChanged.notify_all();
    } else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        closeClient();
    }
}

// Does one recv() per call; poll reports the socket again if more is waiting. A message split over
// several reads collects in mIncoming until it is whole.
void FakeAdspd::readClient(short revents) {
    char buffer[16384];
    std::vector<AdspdMessage> arrived;
    Responder responder;
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (mClientFd < 0) return;
        if (mReadShut || mReadStalled) {
            // Nothing more is read; only the client's hang-up matters.
            if ((revents & (POLLHUP | POLLERR)) != 0) closeClient();
            return;
        }
        const ssize_t n = recv(mClientFd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            closeClient();
            return;
        }
        if (n < 0) return;
        mReceived.append(buffer, static_cast<size_t>(n));
        mIncoming.append(buffer, static_cast<size_t>(n));
        size_t consumed = 0;
        arrived = parseMessages(mIncoming, &consumed, mConnections);
        mIncoming.erase(0, consumed);
        mMessages.insert(mMessages.end(), arrived.begin(), arrived.end());
        responder = mResponder;
        mChanged.notify_all();
        if (mHangUpAtMessages != 0 && mMessages.size() >= mHangUpAtMessages) {
            mHangUpAtMessages = 0;
            closeClient();
            return;
        }
    }
    // Replies are worked out without the lock: a responder may be slow or
    // look at the test's own state.
    std::string replies;
    for (const AdspdMessage& message : arrived) {
        const uint16_t command = static_cast<uint16_t>(message.command & ~kResponseBit);
        std::string scripted;
        bool haveScripted = false;
        {
            std::lock_guard<std::mutex> lock(mLock);
            auto found = mScripted.find(command);
            if (found != mScripted.end() && !found->second.empty()) {
                scripted = std::move(found->second.front());
                found->second.pop_front();
                haveScripted = true;
            }
        }
        if (haveScripted) {
            replies += scripted;
        } else if (responder) {
            replies += responder(message);
        }
    }
    if (!replies.empty()) {
        std::lock_guard<std::mutex> lock(mLock);
        // Only this thread changes mClientFd, so it is still the client that asked. No wake() is
        // needed, since serve() rebuilds its poll set next.
        if (mClientFd >= 0) mOutgoing += replies;
    }
}

}  // namespace jovfake
