// The bytes each request puts on the wire, and when it sends nothing.
#include <gtest/gtest.h>

#include <functional>

#include "adspd/adspd_internal.h"
#include "adspd/adspd_state.h"
#include "adspd/adspd_test_support.h"

namespace jovtest {
namespace {

// One row feeds three tests: the message sent, the refusal with a null member, and the refusal
// while disconnected. So expected has to be the whole message, header included, and call has to
// work without a connection.
struct RequestCase {
    std::string name;
    std::function<int()> call;
    std::string expected;
    void (*clearMember)(adspd_callbacks&);  // nulls the member the request needs
};

// With the member pointer as a template argument, each instantiation is an ordinary function whose
// address fits clearMember. A lambda that captured the member would not convert to that plain
// pointer.
template <auto kMember>
void clear(adspd_callbacks& table) {
    table.*kMember = nullptr;
}

// gtest finds this by argument-dependent lookup and prints the name of a failing row instead of
// the raw bytes of the struct.
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

// Each expected text is a four-byte header, command then payload length, high byte first, followed
// by the payload. In mic_test_258, 0,4 is command 4, 0,2 is a length of 2, and 1,2 is 1 * 256 + 2
// = 258. Sixteen-bit arguments lose their upper half: 0x12345 goes out as 0x2345 and -1 as 0xFFFF,
// while key_value sends two whole 32-bit ints. Switching the event log on sends command 8 with
// four bytes, not the command 6 that switches it off.
std::vector<RequestCase> requestCases() {
    return {
        {"load_firmware", [] { return adspd_load_firmware(); }, bytes({0x40, 0, 0, 0}),
         clear<&adspd_callbacks::load_firmware_cb>},
        {"mic_test_258", [] { return adspd_mic_test(258); }, bytes({0, 4, 0, 2, 1, 2}),
         clear<&adspd_callbacks::mic_test_cb>},
        {"mic_test_low_16_bits", [] { return adspd_mic_test(0x12345); },
         bytes({0, 4, 0, 2, 0x23, 0x45}), clear<&adspd_callbacks::mic_test_cb>},
        {"mic_test_negative", [] { return adspd_mic_test(-1); }, bytes({0, 4, 0, 2, 0xFF, 0xFF}),
         clear<&adspd_callbacks::mic_test_cb>},
        {"sensor_hub_test", [] { return adspd_sensor_hub_test(); }, bytes({0, 5, 0, 0}),
         clear<&adspd_callbacks::sensor_hub_test_cb>},
        {"interrupt_test", [] { return adspd_interrupt_test(); }, bytes({0, 0x0C, 0, 2, 0, 1}),
         clear<&adspd_callbacks::interrupt_test_cb>},
        {"recognition_pause", [] { return adspd_recognition_ctrl(2, 0); },
         bytes({0, 3, 0, 4, 0, 2, 0, 0}), clear<&adspd_callbacks::recognition_ctrl_cb>},
        {"recognition_low_16_bits", [] { return adspd_recognition_ctrl(0x10003, 0x20007); },
         bytes({0, 3, 0, 4, 0, 3, 0, 7}), clear<&adspd_callbacks::recognition_ctrl_cb>},
        {"dock_state", [] { return adspd_dock_state(0x0102); }, bytes({0, 9, 0, 2, 1, 2}),
         clear<&adspd_callbacks::dock_state_cb>},
        {"noise_estimate", [] { return adspd_get_noise_estimate(5); }, bytes({0, 0x0A, 0, 2, 0, 5}),
         clear<&adspd_callbacks::noise_estimate_cb>},
        {"dsp_version", [] { return adspd_dsp_version(); }, bytes({0, 0x0B, 0, 0}),
         clear<&adspd_callbacks::dsp_version_cb>},
        {"mode_times", [] { return adspd_mode_times(); }, bytes({0, 0x0E, 0, 0}),
         clear<&adspd_callbacks::mode_times_cb>},
        {"key_value_2_1", [] { return adspd_key_value(2, 1); },
         bytes({0, 0x0F, 0, 8, 0, 0, 0, 2, 0, 0, 0, 1}), clear<&adspd_callbacks::key_value_cb>},
        {"key_value_whole_ints", [] { return adspd_key_value(-2, 0x01020304); },
         bytes({0, 0x0F, 0, 8, 0xFF, 0xFF, 0xFF, 0xFE, 1, 2, 3, 4}),
         clear<&adspd_callbacks::key_value_cb>},
        {"event_log_off", [] { return adspd_event_log_ctrl(0); }, bytes({0, 6, 0, 2, 0, 0}),
         clear<&adspd_callbacks::event_log_ctrl_cb>},
        {"audio_log_off", [] { return adspd_audio_log_ctrl(0); }, bytes({0, 7, 0, 2, 0, 0}),
         clear<&adspd_callbacks::audio_log_ctrl_cb>},
        {"audio_buf_off_low_16_bits_0", [] { return adspd_audio_buf_ctrl(0x10000); },
         bytes({0x40, 1, 0, 2, 0, 0}), clear<&adspd_callbacks::audio_buf_ctrl_cb>},
        {"event_log_on_prepares", [] { return adspd_event_log_ctrl(7); },
         bytes({0, 8, 0, 4, 0x00, 0x1E, 0x84, 0x80}), clear<&adspd_callbacks::event_log_ctrl_cb>},
    };
}

// gtest appends this to the test's name, so row names must be unique and made of letters, digits
// and underscores.
std::string caseName(const ::testing::TestParamInfo<RequestCase>& row) { return row.param.name; }

// The base SetUp starts the fake daemon but connects no client. Each test connects for itself,
// which lets the disconnected case leave that step out.
class AdspdRequestTest : public AdspdTest, public ::testing::WithParamInterface<RequestCase> {
protected:
    // A message no request sends, written straight through the framing: once
    // it has arrived, everything sent before it has too.
    std::string sendMarker() {
        // An EXPECT, because gtest's ASSERT macros can't be used in a function that returns a
        // value.
        EXPECT_EQ(0, jov::adspd_send_msg(0x7777, 0, nullptr));
        return bytes({0x77, 0x77, 0, 0});
    }
};

// An extra message from the request would land between its own bytes and the marker and break the
// comparison. For mic_test_258 the text compared is 6 + 4 = 10 bytes long.
TEST_P(AdspdRequestTest, SendsExactlyItsMessage) {
    connectClient();
    EXPECT_EQ(0, GetParam().call());
    const std::string marker = sendMarker();
    EXPECT_EQ(hex(GetParam().expected + marker),
              hex(sentBytes(GetParam().expected.size() + marker.size())));
}

// The other members stay set, so -22 shows that the request tests its own member and not merely
// whether there is a table. The marker's four bytes arriving first show that the refused call
// wrote nothing.
TEST_P(AdspdRequestTest, WithItsMemberNullReturnsMinus22AndSendsNothing) {
    adspd_callbacks table = kRecordingCallbacks;
    GetParam().clearMember(table);
    connectClient(&table);
    EXPECT_EQ(-22, GetParam().call());
    const std::string marker = sendMarker();
    EXPECT_EQ(hex(marker), hex(sentBytes(marker.size())));
}

// A refused request must not open a connection by itself, nor leave a command in the pending slot.
TEST_P(AdspdRequestTest, WhileDisconnectedReturnsMinus22) {
    EXPECT_EQ(-22, GetParam().call());
    EXPECT_EQ(0, mFake->connections());
    int16_t command;
    uint8_t value[2];
    EXPECT_FALSE(jov::readPendingSlot(&command, value));
}

INSTANTIATE_TEST_SUITE_P(Requests, AdspdRequestTest, ::testing::ValuesIn(requestCases()), caseName);

// A TEST_F on this fixture runs once, not once per row, and must not call GetParam(), since it has
// no row.
TEST_F(AdspdRequestTest, SendFailsWithMinus5WhenTheDaemonStopsReading) {
    connectClient();
    mFake->stopReading();
    EXPECT_EQ(-5, adspd_mic_test(1));
    EXPECT_EQ(-5, adspd_key_value(2, 1));
    // The connection stays open: responses still arrive.
    ASSERT_TRUE(mFake->send(jovfake::encodeResponse(4, 0)));
    ASSERT_TRUE(CallbackLog::waitForCalls(1));
    EXPECT_EQ(std::vector<std::string>{"mic_test_cb(0)"}, CallbackLog::texts());
}

TEST_F(AdspdRequestTest, WithATableButNoSocketReturnsMinus107) {
    // The moment between the socket closing and the table being cleared.
    jov::gAdspdCallbacks.store(&kRecordingCallbacks);
    EXPECT_EQ(-107, adspd_mic_test(1));
    EXPECT_EQ(-107, adspd_load_firmware());
    // The file doesn't exist, yet the result is -107 and not -ENOENT: the socket is tested before
    // the file is opened.
    EXPECT_EQ(-107, adspd_load_acoustic_model("/nonexistent"));
    EXPECT_EQ(-107, adspd_audio_log_ctrl(5));
    int16_t command;
    uint8_t value[2];
    EXPECT_FALSE(jov::readPendingSlot(&command, value)) << "a failed switch-on empties the slot";
    // Without a table a request would return -22. The two calls below sit under that test and look
    // at the socket, so they still give -107.
    jov::gAdspdCallbacks.store(nullptr);
    EXPECT_EQ(-107, jov::adspd_send_msg(4, 0, nullptr));
    EXPECT_EQ(-107, jov::adspd_send_file(0x100, "/nonexistent"));
}

}  // namespace
}  // namespace jovtest
