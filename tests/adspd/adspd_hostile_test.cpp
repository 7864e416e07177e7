// Hostile daemons: alive but stuck at each step of the exchange, or sending
// what no daemon should. One row per environment. In each, the call that
// meets it returns (the harness turns a hang into a failure), with the
// row's result, callbacks and log line, and the client ends either still
// connected or back to disconnected, ready to connect afresh.
#include <errno.h>
#include <stdlib.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "adspd/adspd_internal.h"
#include "adspd/adspd_state.h"
#include "adspd/adspd_test_support.h"
#include "support/eventually.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

using jovfake::be32;
using jovfake::encodeMessage;
using jovfake::encodeResponse;
using jovfake::FakeAdspd;

constexpr char kTag[] = "ADSPD_LIB";
// Longer than any bound of the client (5 s for a message to arrive whole).
constexpr int kEndWaitMs = 20000;

class AdspdHostile;

struct Environment {
    const char* name;
    // Whether the harness connects before `act` (rows about connecting don't).
    bool connectFirst;
    // What the daemon does wrong, set up before the client meets it.
    std::function<void(FakeAdspd&)> prepare;
    // The client's calls that meet it; their result.
    std::function<int(AdspdHostile&)> act;
    int result;
    std::vector<std::string> calls;  // callbacks, in order
    const char* log;                 // the one error line, exactly; nullptr: none
    bool endsDisconnected;
};

// gtest names a failing row by this.
void PrintTo(const Environment& environment, std::ostream* out) { *out << environment.name; }

class AdspdHostile : public AdspdTest, public ::testing::WithParamInterface<Environment> {
public:
    void TearDown() override {
        jov::setPayloadAllocatorForTest(nullptr);
        AdspdTest::TearDown();
    }
    FakeAdspd& fake() { return *mFake; }
    std::string modelFile() {
        const std::string path = mDir.file("model.bin");
        writeFile(path, std::string(65535, 'm'));
        return path;
    }
    // Sends `bytes` to the client and waits until the client has taken them.
    int send(const std::string& bytes) { return mFake->send(bytes) ? 0 : -1; }
    static int connect() { return adspd_connect_ver(ADSPD_LIB_VERSION, &kRecordingCallbacks); }
};

// A key-value response (key 2, value 1) has 14 bytes on the wire.
std::string keyValueResponse() { return encodeResponse(ADSPD_CMD_KEY_VALUE, 0, be32(2) + be32(1)); }
std::string markerResponse() {
    return encodeResponse(ADSPD_CMD_KEY_VALUE, 0, be32(kMarkerKey) + be32(kMarkerValue));
}
// Sends `bytes`, then hangs up.
int sendAndHangUp(AdspdHostile& t, const std::string& bytes) {
    const int sent = t.send(bytes);
    t.fake().hangUp();
    return sent;
}
// Sends `bytes` and a marker, and waits until the marker's callback has run.
int sendThenMarker(AdspdHostile& t, const std::string& bytes) {
    if (t.send(bytes + markerResponse()) != 0) return -1;
    return eventually([] {
        return !CallbackLog::texts().empty() && CallbackLog::texts().back() == kMarkerCall;
    })
               ? 0
               : -1;
}

void nothing(FakeAdspd&) {}

// The next payload the client allocates fails, as under memory pressure.
std::atomic<int> gPayloadFailures{0};
void* failingPayloadAllocator(size_t size) {
    return gPayloadFailures.fetch_sub(1) > 0 ? nullptr : malloc(size);
}
void failNextPayload(FakeAdspd&) {
    gPayloadFailures.store(1);
    jov::setPayloadAllocatorForTest(failingPayloadAllocator);
}

const Environment kEnvironments[] = {
    {"ListenQueueFull",
     false,
     [](FakeAdspd& f) { f.fillListenQueue(); },
     [](AdspdHostile&) {
         const int result = AdspdHostile::connect();
         return result == -1 ? -errno : result;  // the connect's own result, and why
     },
     -EAGAIN,
     {},
     nullptr,
     true},
    // The kernel completes a connect while the queue has room; requests wait
    // in the socket for a daemon that never takes them.
    {"NeverAccepts",
     false,
     [](FakeAdspd& f) { f.stopAccepting(); },
     [](AdspdHostile&) {
         const int connected = AdspdHostile::connect();
         return connected != 0 ? connected : adspd_key_value(2, 0);
     },
     0,
     {},
     nullptr,
     false},
    {"AcceptsButNeverReads",
     true,
     [](FakeAdspd& f) { f.stallReading(); },
     [](AdspdHostile& t) {
         const std::string model = t.modelFile();
         int result = 0;
         for (int i = 0; i < 1000 && result == 0; ++i) {
             result = adspd_load_acoustic_model(model.c_str());
         }
         return result;
     },
     -EIO,
     {"disconnect_cb()"},
     "Sending command 0x0100 took more than 1000 ms; shutting the connection down",
     true},
    {"ReadsButNeverReplies",
     true,
     nothing,
     [](AdspdHostile& t) {
         const int sent = adspd_key_value(2, 0);
         return sent != 0 || t.fake().waitForMessages(1) ? sent : -1;
     },
     0,
     {},
     nullptr,
     false},
    // The preparatory command's answer never comes: the waiting switch-on
    // fails when the connection ends, and leaves no slot taken behind it.
    {"HangsUpBeforeTheSecondStage",
     true,
     nothing,
     [](AdspdHostile& t) {
         if (adspd_event_log_ctrl(1) != 0 || !t.fake().waitForMessages(1)) return -1;
         t.fake().hangUp();
         if (!eventually([] { return jov::gAdspdSocket.load() < 0; }, kEndWaitMs)) return -2;
         if (AdspdHostile::connect() != 0 || !t.fake().waitForConnections(2)) return -3;
         return adspd_event_log_ctrl(1);
     },
     0,
     {"event_log_ctrl_cb(-5)", "disconnect_cb()"},
     nullptr,
     false},
    {"StopsInsideAHeader",
     true,
     nothing,
     [](AdspdHostile& t) { return t.send(keyValueResponse().substr(0, 2)); },
     0,
     {"disconnect_cb()"},
     "Daemon stopped in the middle of a message (2 of 4 bytes in 5000 ms); closing the connection",
     true},
    {"StopsInsideAPayload",
     true,
     nothing,
     [](AdspdHostile& t) { return t.send(keyValueResponse().substr(0, 9)); },
     0,
     {"disconnect_cb()"},
     "Daemon stopped in the middle of a message (9 of 14 bytes in 5000 ms); closing the connection",
     true},
    {"AnnouncesTheLargestPayloadAndSendsNone",
     true,
     nothing,
     [](AdspdHostile& t) { return t.send(std::string("\x80\x0F\xFF\xFF", 4)); },
     0,
     {"disconnect_cb()"},
     "Daemon stopped in the middle of a message (4 of 65539 bytes in 5000 ms); closing the "
     "connection",
     true},
    {"HangsUpInsideAHeader",
     true,
     nothing,
     [](AdspdHostile& t) { return sendAndHangUp(t, keyValueResponse().substr(0, 3)); },
     0,
     {"disconnect_cb()"},
     "Daemon closed the connection in the middle of a message (3 of 4 bytes)",
     true},
    {"HangsUpInsideAPayload",
     true,
     nothing,
     [](AdspdHostile& t) { return sendAndHangUp(t, keyValueResponse().substr(0, 7)); },
     0,
     {"disconnect_cb()"},
     "Daemon closed the connection in the middle of a message (7 of 14 bytes)",
     true},
    // Whole messages that make no sense are dropped, and the stream goes on.
    {"SendsGarbage",
     true,
     nothing,
     [](AdspdHostile& t) {
         return sendThenMarker(t, std::string("\x12\x34\x00\x03\x01\x02\x03", 7));
     },
     0,
     {kMarkerCall},
     "Ignoring unknown message: cmd=0x1234",
     false},
    {"SendsTheLargestPayloadOfAnUnknownCommand",
     true,
     nothing,
     [](AdspdHostile& t) {
         return sendThenMarker(t, encodeMessage(0xFFFF, std::string(65535, 'x')));
     },
     0,
     {kMarkerCall},
     "Ignoring unknown message: cmd=0xFFFF",
     false},
    // The answer whose payload can't be allocated fails at its member; the
    // client goes on listening.
    {"NoMemoryForAPayload",
     true,
     failNextPayload,
     [](AdspdHostile& t) { return sendThenMarker(t, keyValueResponse()); },
     0,
     {"key_value_cb(-5,0,0)", kMarkerCall},
     "malloc failed. Unable to handle command response.",
     false},
    {"PadsAnAnswerToTheLargestPayload",
     true,
     nothing,
     [](AdspdHostile& t) {
         return sendThenMarker(t, encodeResponse(ADSPD_CMD_KEY_VALUE, 0,
                                                 be32(2) + be32(1) + std::string(65525, 'p')));
     },
     0,
     {"key_value_cb(0,2,1)", kMarkerCall},
     nullptr,
     false},
};

TEST_P(AdspdHostile, EndsInAnErrorOrALogLineWithoutHanging) {
    const Environment& environment = GetParam();
    environment.prepare(*mFake);
    if (environment.connectFirst) connectClient();
    int result = 0;
    returnsWithin(environment.name, [&] { result = environment.act(*this); });
    EXPECT_EQ(result, environment.result);
    if (environment.endsDisconnected) {
        EXPECT_TRUE(eventually([] { return jov::gAdspdSocket.load() < 0; }, kEndWaitMs));
    } else {
        EXPECT_GE(jov::gAdspdSocket.load(), 0);
    }
    // Every callback has run once the receive thread is joined.
    returnsWithin("adspd_disconnect", [] { adspd_disconnect(); });
    EXPECT_EQ(CallbackLog::texts(), environment.calls);
    std::vector<std::string> errors;
    for (const LogEntry& entry : loggedEntries()) {
        if (entry.tag == kTag && entry.priority == 6) errors.push_back(entry.text);
    }
    EXPECT_EQ(errors, environment.log != nullptr ? std::vector<std::string>{environment.log}
                                                 : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Environments, AdspdHostile, ::testing::ValuesIn(kEnvironments),
                         [](const ::testing::TestParamInfo<Environment>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace jovtest
