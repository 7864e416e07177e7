// Shared pieces of the daemon client's tests: a callback table that records
// every call, a fixture with a fake daemon on a temporary socket, and byte
// helpers.
#ifndef JOV_TESTS_ADSPD_TEST_SUPPORT_H
#define JOV_TESTS_ADSPD_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <pthread.h>
#include <stdint.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "adspd_fake/fake_adspd.h"
#include "jov_adspd.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace jovtest {

// One callback call: its member, arguments and the thread it ran on.
struct CallbackCall {
    std::string text;  // e.g. "key_value_cb(0,2,1)" (see describe in the .cpp)
    pthread_t thread;
};

// Every call made to kRecordingCallbacks since clear(), in order.
class CallbackLog {
public:
    static void clear();
    static std::vector<CallbackCall> calls();
    static std::vector<std::string> texts();
    static bool waitForCalls(size_t count, int timeoutMs = jovfake::kDefaultWaitMs);
    // Runs on the callback's thread after each call is recorded (tests that
    // make requests from a callback or hold one up). Cleared by clear().
    static void setHook(std::function<void(const std::string& text)> hook);
    static void record(const std::string& text);
};

// Every member set; each records its call into CallbackLog.
extern const adspd_callbacks kRecordingCallbacks;
// Only disconnect_cb set.
extern const adspd_callbacks kDisconnectOnlyCallbacks;

// The marker of AdspdTest::callsBeforeMarker.
constexpr uint32_t kMarkerKey = 77777;
constexpr uint32_t kMarkerValue = 88888;
constexpr char kMarkerCall[] = "key_value_cb(0,77777,88888)";

// Bytes from a list of values 0..255.
std::string bytes(std::initializer_list<int> values);
// "00 0C 00 02" for readable failure messages.
std::string hex(const std::string& data);

// A fake daemon on a socket in a fresh temporary directory, with the client
// pointed at it. TearDown disconnects and empties the deferred-request slot,
// so every test starts from the load-time state.
class AdspdTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Connects with `table` and waits until the fake has accepted.
    void connectClient(const adspd_callbacks* table = &kRecordingCallbacks);
    // Until the client is back to disconnected (socket -1).
    static bool waitUntilDisconnected();
    // The bytes the client has sent, once at least `count` have arrived.
    std::string sentBytes(size_t count);
    // Sends a marker (a key-value response, kMarkerCall) and waits until its
    // callback has run: everything the fake sent before it has then been
    // dispatched. Returns the calls recorded before the marker.
    std::vector<std::string> callsBeforeMarker();

    TempDir mDir;
    std::string mSocketPath;
    std::unique_ptr<jovfake::FakeAdspd> mFake;
};

}  // namespace jovtest

#endif  // JOV_TESTS_ADSPD_TEST_SUPPORT_H
