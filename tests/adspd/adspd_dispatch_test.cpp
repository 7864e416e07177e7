// How each message from the daemon reaches the callback table, through the
// real receive thread: the fake daemon sends, the recording table tells what
// was called.
#include <android/log.h>
#include <gtest/gtest.h>

#include "adspd/adspd_internal.h"
#include "adspd/adspd_test_support.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

using jovfake::be16;
using jovfake::be32;
using jovfake::encodeMessage;
using jovfake::encodeResponse;

constexpr char kTag[] = "ADSPD_LIB";

// One row of the table: a message, the callbacks it must cause and the error it must log. An empty
// expected list means that the message is to be dropped without any call.
struct DispatchCase {
    std::string name;
    std::string message;                // as the daemon sends it
    std::vector<std::string> expected;  // calls, in order
    std::string log;                    // the one error logged, or "" for none
};

// gtest finds this by argument lookup and prints the row's name instead of dumping the bytes of
// the struct.
void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

// Response 10 with distinct bytes everywhere, so that a value read in the
// wrong byte order or from the wrong offset shows.
std::string noiseRest(size_t recordBytes) {
    // With the two status bytes that encodeResponse puts in front, the payload is 2 + 2 + 4 + 21 *
    // 4 + 3 * 2 = 98 bytes. recordBytes counts what follows the first six bytes here, so 90 is the
    // whole record.
    std::string rest = be16(0x1234) + be32(0x89ABCDEF);
    // The largest factor is 21, which gives 0x152A3F54: no byte carries into the next, so the four
    // bytes of each value stay distinct.
    for (uint32_t i = 0; i < 21; ++i) rest += be32(0x01020304u * (i + 1));
    for (uint16_t i = 0; i < 3; ++i) rest += be16(static_cast<uint16_t>(0x0A0B + i));
    // Cuts the record to the wanted length: 89 drops the last byte of the third 16-bit value and
    // leaves a payload of 97 bytes, one too few.
    rest.resize(6 + recordBytes);
    return rest;
}

std::string noiseExpected() {
    // The callback takes the 32-bit value before the 16-bit one, the reverse of their order in the
    // message. 0x89ABCDEF has its top bit set, so it also shows whether the value is treated as
    // unsigned (2309737967).
    std::string text =
        "noise_estimate_cb(0," + std::to_string(0x89ABCDEFu) + "," + std::to_string(0x1234) + ",[";
    for (uint32_t i = 0; i < 21; ++i)
        text += (i ? "," : "") + std::to_string(0x01020304u * (i + 1));
    text += "][";
    for (int i = 0; i < 3; ++i) text += (i ? "," : "") + std::to_string(0x0A0B + i);
    return text + "])";
}

// Builds two rows for each of the eleven members that receive nothing but a result: status 0 must
// arrive as 0, any other status as -5.
std::vector<DispatchCase> statusOnlyCases() {
    const std::vector<std::pair<uint16_t, std::string>> members = {
        {0x4000, "load_firmware_cb"},      {0x100, "load_acoustic_model_cb"},
        {0x101, "load_language_model_cb"}, {4, "mic_test_cb"},
        {5, "sensor_hub_test_cb"},         {12, "interrupt_test_cb"},
        {6, "event_log_ctrl_cb"},          {7, "audio_log_ctrl_cb"},
        {0x4001, "audio_buf_ctrl_cb"},     {9, "dock_state_cb"},
        {3, "recognition_ctrl_cb"},
    };
    std::vector<DispatchCase> cases;
    for (const auto& [command, member] : members) {
        cases.push_back({member + "_ok", encodeResponse(command, 0), {member + "(0)"}, ""});
        // Status 0x0100 has a zero low byte, so a client that looked at that byte alone would take
        // this failure for success.
        cases.push_back(
            {member + "_failed", encodeResponse(command, 0x0100), {member + "(-5)"}, ""});
    }
    return cases;
}

// The status is judged before the length. A status that is nonzero, missing or cut short gives -5;
// a zero status with too little data after it gives -52. Either way the other arguments are zero
// or null. For example, key_value_8 has 2 + 4 + 2 = 8 bytes where 10 are needed, so it gives -52,
// while key_value_failed is just as whole as key_value_10 but gives -5 for its status 2.
std::vector<DispatchCase> valueCases() {
    // Some rows differ by a single detail. mode_times_9 has 7 bytes after the status, which is not
    // a multiple of four, so no value is delivered, not even the complete first one. Bytes past
    // the needed length are ignored, as in key_value_12 and noise_longer. Among the short
    // payloads, those for key_value and noise log an error, while mode_times and version report
    // -52 silently. Events call event_cb for 00 01 and 05 01 but not for 01 00.
    return {
        {"recognition_without_bit15", encodeMessage(3, be16(0)), {"recognition_ctrl_cb(0)"}, ""},
        {"mic_status_7", encodeResponse(4, 7), {"mic_test_cb(-5)"}, ""},
        {"mic_no_payload", encodeMessage(0x8004, ""), {"mic_test_cb(-5)"}, ""},
        {"mic_one_byte", encodeMessage(0x8004, bytes({0})), {"mic_test_cb(-5)"}, ""},
        {"mic_extra_bytes", encodeResponse(4, 0, "xyz"), {"mic_test_cb(0)"}, ""},

        {"key_value_10",
         encodeMessage(0x800F, bytes({0, 0, 0, 0, 0, 2, 0, 0, 0, 1})),
         {"key_value_cb(0,2,1)"},
         ""},
        {"key_value_12",
         encodeResponse(15, 0, be32(7) + be32(0xFFFFFFFE) + "zz"),
         {"key_value_cb(0,7,-2)"},
         ""},
        {"key_value_8",
         encodeResponse(15, 0, be32(2) + be16(0)),
         {"key_value_cb(-52,0,0)"},
         "Expected 10 bytes, but only received 8 bytes"},
        {"key_value_status_only",
         encodeResponse(15, 0),
         {"key_value_cb(-52,0,0)"},
         "Expected 10 bytes, but only received 2 bytes"},
        {"key_value_failed",
         encodeResponse(15, 2, be32(2) + be32(1)),
         {"key_value_cb(-5,0,0)"},
         ""},
        {"key_value_no_payload", encodeMessage(0x800F, ""), {"key_value_cb(-5,0,0)"}, ""},

        {"mode_times_two",
         encodeResponse(14, 0, be32(0x01020304) + be32(0xA0B0C0D0)),
         {"mode_times_cb(0,2,[16909060,2695938256])"},
         ""},
        {"mode_times_one", encodeResponse(14, 0, be32(5)), {"mode_times_cb(0,1,[5])"}, ""},
        {"mode_times_9",
         encodeResponse(14, 0, be32(1) + bytes({0, 0, 2})),
         {"mode_times_cb(-52,0,null)"},
         ""},
        {"mode_times_status_only", encodeResponse(14, 0), {"mode_times_cb(-52,0,null)"}, ""},
        {"mode_times_failed", encodeResponse(14, 9, be32(1)), {"mode_times_cb(-5,0,null)"}, ""},

        {"version_status_only", encodeResponse(11, 0), {"dsp_version_cb(-52,null)"}, ""},
        {"version_text",
         encodeResponse(11, 0, std::string("v1.2", 5)),
         {"dsp_version_cb(0,\"v1.2\")"},
         ""},
        {"version_one_byte", encodeResponse(11, 0, "7"), {"dsp_version_cb(0,\"7\")"}, ""},
        {"version_failed",
         encodeResponse(11, 1, std::string("v1", 3)),
         {"dsp_version_cb(-5,null)"},
         ""},

        {"noise_98", encodeResponse(10, 0, noiseRest(90)), {noiseExpected()}, ""},
        {"noise_longer", encodeResponse(10, 0, noiseRest(90) + "tail"), {noiseExpected()}, ""},
        {"noise_97",
         encodeResponse(10, 0, noiseRest(89)),
         {"noise_estimate_cb(-52,0,0,null)"},
         "Expected 98 bytes, but only received 97 bytes"},
        {"noise_failed",
         encodeResponse(10, 3, noiseRest(90)),
         {"noise_estimate_cb(-5,0,0,null)"},
         ""},
        {"noise_no_payload", encodeMessage(0x800A, ""), {"noise_estimate_cb(-5,0,0,null)"}, ""},

        {"event_00_01", encodeMessage(1, bytes({0, 1})), {"event_cb()"}, ""},
        {"event_05_01", encodeMessage(1, bytes({5, 1})), {"event_cb()"}, ""},
        {"event_with_bit15", encodeMessage(0x8001, bytes({0, 1, 9})), {"event_cb()"}, ""},
        {"event_01_00", encodeMessage(1, bytes({1, 0})), {}, ""},
        {"event_one_byte", encodeMessage(1, bytes({1})), {}, ""},
        {"event_no_payload", encodeMessage(1, ""), {}, ""},

        {"prepare_nothing_pending", encodeResponse(8, 0), {}, ""},

        {"unknown_2", encodeMessage(2, be16(0)), {}, "Ignoring unknown message: cmd=0x0002"},
        {"unknown_13", encodeMessage(13, ""), {}, "Ignoring unknown message: cmd=0x000D"},
        {"unknown_2_bit15", encodeResponse(2, 0), {}, "Ignoring unknown message: cmd=0x8002"},
        {"unknown_13_bit15", encodeResponse(13, 0), {}, "Ignoring unknown message: cmd=0x800D"},
        {"unknown_0", encodeMessage(0, ""), {}, "Ignoring unknown message: cmd=0x0000"},
        {"unknown_16", encodeResponse(16, 0), {}, "Ignoring unknown message: cmd=0x8010"},
        {"unknown_7fff", encodeMessage(0x7FFF, "abc"), {}, "Ignoring unknown message: cmd=0x7FFF"},
    };
}

// Also serves the TEST_F cases further down, which have no row and so must not call GetParam().
class AdspdDispatchTest : public AdspdTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(AdspdDispatchTest, CallsTheMemberWithTheDecodedValues) {
    const DispatchCase& c = GetParam();
    connectClient();
    ASSERT_TRUE(mFake->send(c.message));
    // The marker makes the rows without calls meaningful: messages are handled in order, so once
    // the marker's callback has run, a call for the row's message would already be recorded.
    EXPECT_EQ(c.expected, callsBeforeMarker());
    const std::vector<std::string> logged = loggedTexts(kTag);
    if (c.log.empty()) {
        // The streamed text is evaluated only when the check fails, and then there is at least one
        // entry for front() to return.
        EXPECT_TRUE(logged.empty()) << logged.front();
    } else {
        EXPECT_EQ(std::vector<std::string>{c.log}, logged);
        // The comparison above covers the text alone; this one adds the priority.
        EXPECT_EQ(1, countLogged(kTag, c.log, ANDROID_LOG_ERROR));
    }
    // Nothing in this table makes the client send anything.
    EXPECT_EQ("", hex(mFake->received()));
}

// gtest accepts only letters, digits and underscores here, and each name must be unique within its
// instantiation, so row names have to follow both rules.
std::string caseName(const ::testing::TestParamInfo<DispatchCase>& row) { return row.param.name; }

INSTANTIATE_TEST_SUITE_P(StatusOnly, AdspdDispatchTest, ::testing::ValuesIn(statusOnlyCases()),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Values, AdspdDispatchTest, ::testing::ValuesIn(valueCases()), caseName);

TEST_F(AdspdDispatchTest, CallsRunOnTheReceiveThreadInArrivalOrder) {
    connectClient();
    // Six messages go out in one send, so several can reach the client in a single read and must
    // still be split correctly. Status 4 on command 9 puts a failure in the middle, which must not
    // disturb the messages after it.
    const std::string burst = encodeResponse(15, 0, be32(1) + be32(10)) +
                              encodeMessage(1, bytes({0, 1})) + encodeResponse(0x4000, 0) +
                              encodeResponse(15, 0, be32(2) + be32(20)) + encodeResponse(9, 4) +
                              encodeResponse(15, 0, be32(3) + be32(30));
    ASSERT_TRUE(mFake->send(burst));
    ASSERT_TRUE(CallbackLog::waitForCalls(6));
    const std::vector<std::string> expected = {"key_value_cb(0,1,10)", "event_cb()",
                                               "load_firmware_cb(0)",  "key_value_cb(0,2,20)",
                                               "dock_state_cb(-5)",    "key_value_cb(0,3,30)"};
    EXPECT_EQ(expected, CallbackLog::texts());
    for (const CallbackCall& call : CallbackLog::calls()) {
        // The connection is still up, so the handle refers to the thread that made these calls.
        EXPECT_TRUE(pthread_equal(call.thread, jov::receiveThreadHandle())) << call.text;
        EXPECT_FALSE(pthread_equal(call.thread, pthread_self())) << call.text;
    }
}

TEST_F(AdspdDispatchTest, ResponsesWhoseMemberIsNullAreDropped) {
    // Starts with every member null; only the two set below can be called.
    adspd_callbacks table = {};
    table.disconnect_cb = kRecordingCallbacks.disconnect_cb;
    table.key_value_cb = kRecordingCallbacks.key_value_cb;  // the marker's member
    connectClient(&table);
    std::string all;
    for (const DispatchCase& c : statusOnlyCases()) {
        all += c.message;
    }
    for (const DispatchCase& c : valueCases()) {
        // rfind with position 0 can match only at the start, so this tests for a prefix. The
        // key_value rows are left out because their member is set and would be called, the unknown
        // rows because they have no member at all.
        if (c.name.rfind("key_value", 0) != 0 && c.name.rfind("unknown", 0) != 0) {
            all += c.message;
        }
    }
    ASSERT_TRUE(mFake->send(all));
    // The marker still arrives after all the dropped messages, which shows that the receive thread
    // got through them and kept its place in the stream.
    EXPECT_EQ(std::vector<std::string>{}, callsBeforeMarker());
}

}  // namespace
}  // namespace jovtest
