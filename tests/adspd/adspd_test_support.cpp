/*
 * Turns the client library's callbacks into lines of text that tests can compare, and gives each
 * test its own fake daemon. The handlers in kRecordingCallbacks format their arguments and hand
 * them to CallbackLog::record, which stores them under gLock, wakes waiting tests and then runs
 * the hook. SetUp points the built-in socket path at the fake, so it has to run before a client
 * connects; TearDown disconnects before it clears the log and destroys the fake. To learn that
 * earlier messages have been dispatched, callsBeforeMarker sends one more and waits for its
 * callback.
 */
#include "adspd/adspd_test_support.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "adspd/adspd_state.h"
#include "common/builtin_paths.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

// Guards gCalls and gHook, which the receive thread and the test's thread both use.
std::mutex gLock;
std::condition_variable gChanged;
std::vector<CallbackCall> gCalls;
std::function<void(const std::string&)> gHook;

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf cuts the text at 255 characters. Parts that can be longer, such as a version or a
// list, are therefore joined on as strings by the handlers.
std::string format(const char* fmt, ...) {
    char text[256];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    return text;
}

// Values 1 and 2 give "[1,2]". A count of 0 gives "[]" without reading from the pointer.
template <typename T>
std::string list(const T* values, size_t count) {
    std::string text = "[";
    for (size_t i = 0; i < count; ++i) {
        text += (i ? "," : "") + std::to_string(values[i]);
    }
    return text + "]";
}

void statusOnly(const char* name, int status) {
    CallbackLog::record(format("%s(%d)", name, status));
}

void onLoadFirmware(int s) { statusOnly("load_firmware_cb", s); }
void onEvent() { CallbackLog::record("event_cb()"); }
void onLoadAcoustic(int s) { statusOnly("load_acoustic_model_cb", s); }
void onLoadLanguage(int s) { statusOnly("load_language_model_cb", s); }
void onMicTest(int s) { statusOnly("mic_test_cb", s); }
void onSensorHub(int s) { statusOnly("sensor_hub_test_cb", s); }
void onInterrupt(int s) { statusOnly("interrupt_test_cb", s); }
void onEventLog(int s) { statusOnly("event_log_ctrl_cb", s); }
void onAudioLog(int s) { statusOnly("audio_log_ctrl_cb", s); }
void onAudioBuf(int s) { statusOnly("audio_buf_ctrl_cb", s); }
void onDock(int s) { statusOnly("dock_state_cb", s); }
void onRecognition(int s) { statusOnly("recognition_ctrl_cb", s); }

void onNoise(int status, uint32_t value32, uint16_t value16, const adspd_noise_estimate* e) {
    if (e == nullptr) {
        CallbackLog::record(format("noise_estimate_cb(%d,%u,%u,null)", status, value32, value16));
        return;
    }
    // A whole-struct copy, tail padding included, as a caller may do it.
    const adspd_noise_estimate copy = *e;
    CallbackLog::record(format("noise_estimate_cb(%d,%u,%u,", status, value32, value16) +
                        list(copy.values32, 21) + list(copy.values16, 3) + ")");
}

void onVersion(int status, const uint8_t* version) {
    if (version == nullptr) {
        CallbackLog::record(format("dsp_version_cb(%d,null)", status));
        return;
    }
    // The tests' version texts end with a zero byte.
    CallbackLog::record(format("dsp_version_cb(%d,\"", status) +
                        reinterpret_cast<const char*>(version) + "\")");
}

void onModeTimes(int status, int count, const uint32_t* values) {
    if (values == nullptr) {
        CallbackLog::record(format("mode_times_cb(%d,%d,null)", status, count));
        return;
    }
    // Tested before the values are read. A misaligned pointer puts UNALIGNED into the text, so it
    // shows up as a mismatch in the test's comparison.
    const bool aligned = reinterpret_cast<uintptr_t>(values) % alignof(uint32_t) == 0;
    CallbackLog::record(
        format("mode_times_cb(%d,%d,%s", status, count, aligned ? "" : "UNALIGNED") +
        list(values, static_cast<size_t>(count)) + ")");
}

void onDisconnect() { CallbackLog::record("disconnect_cb()"); }

void onKeyValue(int status, int32_t key, int32_t value) {
    CallbackLog::record(format("key_value_cb(%d,%d,%d)", status, key, value));
}

}  // namespace

// Filled by position, so the order must follow the members of adspd_callbacks. Many handlers share
// one signature: swapping two would still compile, but would log calls under the wrong name.
const adspd_callbacks kRecordingCallbacks = {
    onLoadFirmware, onEvent,    onLoadAcoustic, onLoadLanguage, onMicTest,  onSensorHub,
    onInterrupt,    onEventLog, onAudioLog,     onAudioBuf,     onDock,     onRecognition,
    onNoise,        onVersion,  onModeTimes,    onDisconnect,   onKeyValue,
};

// Members other than disconnect_cb stay null, and a request whose member is null is refused with
// -22.
const adspd_callbacks kDisconnectOnlyCallbacks = [] {
    adspd_callbacks table = {};
    table.disconnect_cb = onDisconnect;
    return table;
}();

// The hook goes too, since it may refer to locals of the test that set it. A copy that record()
// has already taken can still run.
void CallbackLog::clear() {
    std::lock_guard<std::mutex> lock(gLock);
    gCalls.clear();
    gHook = nullptr;
}

std::vector<CallbackCall> CallbackLog::calls() {
    std::lock_guard<std::mutex> lock(gLock);
    return gCalls;
}

// Goes through calls() without taking gLock itself: std::mutex isn't recursive, so locking here as
// well would deadlock.
std::vector<std::string> CallbackLog::texts() {
    std::vector<std::string> texts;
    for (const CallbackCall& call : calls()) texts.push_back(call.text);
    return texts;
}

// The count is the total since clear(), not the number of new calls. Calls recorded before the
// wait began count too, because the condition is tested first. Returns false on time-out.
bool CallbackLog::waitForCalls(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(gLock);
    return gChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return gCalls.size() >= count; });
}

void CallbackLog::setHook(std::function<void(const std::string&)> hook) {
    std::lock_guard<std::mutex> lock(gLock);
    gHook = std::move(hook);
}

void CallbackLog::record(const std::string& text) {
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(gLock);
        gCalls.push_back({text, pthread_self()});
        hook = gHook;
        gChanged.notify_all();
    }
    // Run on a copy, after the lock is released, so that a hook may use CallbackLog itself without
    // deadlock. The call is already in the log by then, so a waiting test can wake before the hook
    // has finished.
    if (hook) hook(text);
}

// Built byte by byte because messages contain zeros, at which a string made from a plain literal
// would end.
std::string bytes(std::initializer_list<int> values) {
    std::string data;
    for (int v : values) data.push_back(static_cast<char>(v));
    return data;
}

std::string hex(const std::string& data) {
    std::string text;
    char byte[4];
    for (size_t i = 0; i < data.size(); ++i) {
        // The cast keeps bytes from 0x80 up from being sign-extended where char is signed: 0xFF
        // must print as FF, not FFFFFFFF. The buffer fits a space, two digits and the final zero.
        snprintf(byte, sizeof(byte), i ? " %02X" : "%02X", static_cast<uint8_t>(data[i]));
        text += byte;
    }
    return text;
}

void AdspdTest::SetUp() {
    clearLog();
    CallbackLog::clear();
    mSocketPath = mDir.file("adspdsock");
    mFake = std::make_unique<jovfake::FakeAdspd>(mSocketPath);
    ASSERT_TRUE(mFake->listening()) << mSocketPath;
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kAdspdSocket, mSocketPath.c_str());
}

void AdspdTest::TearDown() {
    adspd_disconnect();
    // A connection the fake ended is closed by the receive thread itself.
    EXPECT_TRUE(waitUntilDisconnected());
    // The slot isn't tied to the fixture, so a command left in it would still be there for the
    // next test.
    jov::emptyPendingSlot();
    CallbackLog::clear();
    mFake.reset();
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kAdspdSocket, nullptr);
}

void AdspdTest::connectClient(const adspd_callbacks* table) {
    // Read before connecting, so that a second connection in one test is waited for as number 2
    // and not taken for the first. On a Unix socket, connect can succeed before the other side has
    // accepted.
    const int connectionsBefore = mFake->connections();
    ASSERT_EQ(0, adspd_connect_ver(ADSPD_LIB_VERSION, table));
    ASSERT_TRUE(mFake->waitForConnections(connectionsBefore + 1));
}

bool AdspdTest::waitUntilDisconnected() {
    return eventually([] { return jov::gAdspdSocket.load() < 0; });
}

// Returns everything the fake has received, not just count bytes, so surplus bytes also fail a
// comparison.
std::string AdspdTest::sentBytes(size_t count) {
    EXPECT_TRUE(mFake->waitForBytes(count)) << "got " << hex(mFake->received());
    return mFake->received();
}

std::vector<std::string> AdspdTest::callsBeforeMarker() {
    // The search starts here so that a marker from an earlier use isn't found again. The result
    // still begins at the start of the log, because replies sent just before this call may already
    // have been dispatched.
    const size_t before = CallbackLog::calls().size();
    EXPECT_TRUE(mFake->send(jovfake::encodeResponse(
        ADSPD_CMD_KEY_VALUE, 0, jovfake::be32(kMarkerKey) + jovfake::be32(kMarkerValue))));
    std::vector<std::string> texts;
    size_t marker = 0;
    const bool seen = eventually([&] {
        texts = CallbackLog::texts();
        for (marker = before; marker < texts.size(); ++marker) {
            if (texts[marker] == kMarkerCall) return true;
        }
        return false;
    });
    EXPECT_TRUE(seen) << "the marker was not dispatched";
    // Drops the marker and what follows it. On time-out the texts are kept whole, so the test's
    // own comparison can show what did arrive.
    texts.resize(seen ? marker : texts.size());
    return texts;
}

}  // namespace jovtest
