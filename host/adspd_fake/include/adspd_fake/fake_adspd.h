// A stand-in for the DSP daemon: a real peer on a Unix stream socket that
// records every byte its clients send and answers with scripted replies.
//
// It speaks the daemon's wire format on its own (it shares no code with the
// client): a 4-byte header of command and payload length, both 16-bit
// big-endian, then the payload. It depends on nothing but the C++ library and
// POSIX, so echo-control tests and command-line tools can use it too.
//
// All socket I/O happens on the fake's own thread: what the test sends is
// queued and written as the client reads, and the client's bytes are read
// whenever they arrive, so a test never deadlocks against a client that is
// busy sending while the test is sending.
#ifndef JOV_HOST_ADSPD_FAKE_H
#define JOV_HOST_ADSPD_FAKE_H

#include <stddef.h>
#include <stdint.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace jovfake {

constexpr uint16_t kResponseBit = 0x8000;
constexpr int kDefaultWaitMs = 10000;

// One whole message, as the fake received it.
struct AdspdMessage {
    int connection;  // 1 for the first accepted connection, 2 for the next, ...
    uint16_t command;
    std::string payload;
};

std::string be16(uint16_t value);
std::string be32(uint32_t value);
// Header and payload. The payload must fit the 16-bit length.
std::string encodeMessage(uint16_t command, const std::string& payload);
// A response to `command`: its code with bit 15 set, the status, then `rest`.
std::string encodeResponse(uint16_t command, uint16_t status, const std::string& rest = "");
// Whole messages at the start of `stream`; *consumed is the bytes they span
// (an incomplete tail is left over). `connection` is copied into each.
std::vector<AdspdMessage> parseMessages(const std::string& stream, size_t* consumed,
                                        int connection = 0);
// A plausible success response for any request: status 0, plus the values
// the client requires (98 bytes for a noise estimate, a version text, two
// mode times, the request's key and value echoed).
std::string okResponse(const AdspdMessage& request);

class FakeAdspd {
public:
    // What the fake sends back for a request that has no scripted reply;
    // an empty string sends nothing.
    using Responder = std::function<std::string(const AdspdMessage& request)>;

    // Listens on `socketPath` (a stale socket file there is replaced).
    explicit FakeAdspd(std::string socketPath);
    ~FakeAdspd();
    FakeAdspd(const FakeAdspd&) = delete;
    FakeAdspd& operator=(const FakeAdspd&) = delete;

    bool listening() const { return mListenFd >= 0; }
    const std::string& path() const { return mPath; }

    // Connections accepted so far; whether one is open now.
    int connections() const;
    bool clientConnected() const;
    bool waitForConnections(int count, int timeoutMs = kDefaultWaitMs);
    // Until the current client has closed its end (or none is connected).
    bool waitForClientGone(int timeoutMs = kDefaultWaitMs);

    // Every byte received, from every connection, in order.
    std::string received() const;
    std::vector<AdspdMessage> messages() const;
    bool waitForBytes(size_t count, int timeoutMs = kDefaultWaitMs);
    bool waitForMessages(size_t count, int timeoutMs = kDefaultWaitMs);
    // Bytes of a message not yet complete on the current connection.
    size_t incompleteBytes() const;

    // Sends raw bytes to the current client and waits until they are
    // written; false when no client is connected or it went away first.
    bool send(const std::string& bytes, int timeoutMs = kDefaultWaitMs);
    // The same bytes in pieces of the given sizes (the last piece takes the
    // rest), each written whole before a pause of pauseMs.
    bool sendInPieces(const std::string& bytes, const std::vector<size_t>& pieces, int pauseMs);
    // Closes the current connection (the daemon hangs up).
    void hangUp();
    // Stops reading from the current client (shutdown for reading): its
    // sends fail from now on, while what the fake sends still arrives.
    void stopReading();
    // Hangs up on its own, without answering, as soon as the nth message
    // from now (nth >= 1) has arrived, or as soon as it has accepted the next
    // connection: a drop at that exact point of the client's work.
    void hangUpOnMessage(size_t nth);
    void hangUpOnAccept();

    // A daemon that is alive but stuck.
    // Stops accepting: later connections wait in the listen queue (their
    // connect completes while the queue has room).
    void stopAccepting();
    // Stops accepting and fills the listen queue with connections of its own,
    // so that a client's connect can't complete; returns how many it made.
    int fillListenQueue();
    // Stops reading from clients, the current one and every later one,
    // without telling them: their bytes pile up in the socket and, once its
    // buffers are full, their sends wait.
    void stallReading();

    // Scripted replies: the next request with `command` (bit 15 cleared) is
    // answered with `reply`; several for one command are used in order.
    void replyOnce(uint16_t command, std::string reply);
    // Used for requests without a scripted reply (none by default).
    void setResponder(Responder responder);

private:
    enum class Request { kNone, kHangUp, kStopReading };

    void serve();
    void wake();
    // Has the serving thread carry out `request` on the current client and
    // waits until it has; nothing without a client.
    void askServeThread(Request request);
    bool accepting() const;
    void acceptClient();
    void readClient(short revents);
    void writeClient();
    void closeClient();
    void handleRequest();
    bool waitFor(int timeoutMs, const std::function<bool()>& done);

    std::string mPath;
    int mListenFd = -1;
    int mWakePipe[2] = {-1, -1};
    std::thread mThread;

    mutable std::mutex mLock;
    std::condition_variable mChanged;
    bool mStopping = false;
    Request mRequest = Request::kNone;
    int mClientFd = -1;
    bool mReadShut = false;
    bool mAccepting = true;
    bool mReadStalled = false;
    // What the serving thread's current poll watches.
    bool mServeWatchesListen = true;
    bool mServeReads = true;
    std::vector<int> mQueueFillers;  // connections of its own in the listen queue
    int mConnections = 0;
    std::string mReceived;
    std::string mIncoming;  // the current connection's unparsed bytes
    std::vector<AdspdMessage> mMessages;
    std::string mOutgoing;         // queued for the current client
    uint64_t mWritten = 0;         // bytes written to clients so far
    size_t mHangUpAtMessages = 0;  // mMessages' size that ends the connection; 0: none
    bool mHangUpOnAccept = false;
    std::map<uint16_t, std::deque<std::string>> mScripted;
    Responder mResponder;
};

}  // namespace jovfake

#endif  // JOV_HOST_ADSPD_FAKE_H
