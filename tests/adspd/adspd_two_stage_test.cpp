// The three two-stage requests: command 8 first, the real command from the
// deferred-request slot once the daemon has answered command 8.
#include <gtest/gtest.h>

#include <atomic>

#include "adspd/adspd_state.h"
#include "adspd/adspd_test_support.h"

namespace jovtest {
namespace {

using jovfake::encodeResponse;

// Header and payload are big-endian: command 0x0008, payload length 0x0004, then 0x001E8480, which
// is 2000000.
const std::string kPrepare = bytes({0, 8, 0, 4, 0x00, 0x1E, 0x84, 0x80});

// Reading must leave the slot as it was: tests call this while a switch-on waits and still expect
// its command to go out afterwards. The values read are dropped.
bool slotEmpty() {
    int16_t command;
    uint8_t value[2];
    return !jov::readPendingSlot(&command, value);
}

// One switch-on, with the exact bytes it should defer. The member is a bare name, to which the
// tests append the expected argument, such as "(0)" or "(-5)".
struct TwoStageCase {
    std::string name;
    std::function<int(int)> call;
    int value;
    std::string deferred;  // what goes out after the status-0 response to command 8
    std::string member;
};

void PrintTo(const TwoStageCase& c, std::ostream* os) { *os << c.name; }

// The rows pin down three encodings. The event log sends 1 for 7 as well as for 0x1234; the audio
// log sends the low 16 bits big-endian, so 0x70001 becomes 00 01; the audio buffer sends them
// little-endian, so 0x1234 becomes 34 12.
std::vector<TwoStageCase> twoStageCases() {
    const auto eventLog = [](int v) { return adspd_event_log_ctrl(v); };
    const auto audioLog = [](int v) { return adspd_audio_log_ctrl(v); };
    const auto audioBuf = [](int v) { return adspd_audio_buf_ctrl(v); };
    return {
        {"event_log_7", eventLog, 7, bytes({0, 6, 0, 2, 0, 1}), "event_log_ctrl_cb"},
        {"event_log_0x1234", eventLog, 0x1234, bytes({0, 6, 0, 2, 0, 1}), "event_log_ctrl_cb"},
        {"audio_log_5", audioLog, 5, bytes({0, 7, 0, 2, 0, 5}), "audio_log_ctrl_cb"},
        {"audio_log_0x1234", audioLog, 0x1234, bytes({0, 7, 0, 2, 0x12, 0x34}),
         "audio_log_ctrl_cb"},
        {"audio_log_high_bits_dropped", audioLog, 0x70001, bytes({0, 7, 0, 2, 0, 1}),
         "audio_log_ctrl_cb"},
        {"audio_buf_5_little_endian", audioBuf, 5, bytes({0x40, 1, 0, 2, 5, 0}),
         "audio_buf_ctrl_cb"},
        {"audio_buf_0x1234_little_endian", audioBuf, 0x1234, bytes({0x40, 1, 0, 2, 0x34, 0x12}),
         "audio_buf_ctrl_cb"},
    };
}

std::string caseName(const ::testing::TestParamInfo<TwoStageCase>& row) { return row.param.name; }

// Serves both TEST_P and TEST_F below; the TEST_F bodies have no parameter and must not call
// GetParam().
class AdspdTwoStageTest : public AdspdTest, public ::testing::WithParamInterface<TwoStageCase> {};

TEST_P(AdspdTwoStageTest, SendsTheDeferredCommandAfterStatus0) {
    const TwoStageCase& c = GetParam();
    connectClient();
    EXPECT_EQ(0, c.call(c.value));
    EXPECT_EQ(hex(kPrepare), hex(sentBytes(kPrepare.size())));
    EXPECT_FALSE(slotEmpty());

    ASSERT_TRUE(mFake->send(encodeResponse(8, 0)));
    EXPECT_EQ(hex(kPrepare + c.deferred), hex(sentBytes(kPrepare.size() + c.deferred.size())));
    // Polled, because the receive thread may empty the slot only after the deferred bytes have
    // arrived here.
    EXPECT_TRUE(eventually(slotEmpty));
    // The daemon's answer to the deferred command reaches the member as usual.
    const uint16_t command =
        static_cast<uint16_t>((c.deferred[0] & 0xFF) << 8 | (c.deferred[1] & 0xFF));
    // The command is rebuilt from the first two deferred bytes, so 0x40, 1 gives 0x4001. The mask
    // stops a signed char from extending its sign.
    ASSERT_TRUE(mFake->send(encodeResponse(command, 0)));
    // Exactly one call is expected: the status-0 answer to command 8 itself reaches no callback.
    EXPECT_EQ(std::vector<std::string>{c.member + "(0)"}, callsBeforeMarker());
}

TEST_P(AdspdTwoStageTest, ARefusedPrepareCallsTheMemberWithMinus5AndEmptiesTheSlot) {
    const TwoStageCase& c = GetParam();
    connectClient();
    EXPECT_EQ(0, c.call(c.value));
    ASSERT_TRUE(mFake->send(encodeResponse(8, 3)));
    // The member gets -5, not the daemon's status 3. Once the marker has run, the refusal is fully
    // handled, so the checks below need no polling.
    EXPECT_EQ(std::vector<std::string>{c.member + "(-5)"}, callsBeforeMarker());
    EXPECT_TRUE(slotEmpty());
    EXPECT_EQ(hex(kPrepare), hex(mFake->received())) << "the deferred command is not sent";
    // The next switch-on is accepted.
    EXPECT_EQ(0, c.call(c.value));
}

INSTANTIATE_TEST_SUITE_P(TwoStage, AdspdTwoStageTest, ::testing::ValuesIn(twoStageCases()),
                         caseName);

TEST_F(AdspdTwoStageTest, ASecondSwitchOnWhileOneWaitsReturnsMinus16AndSendsNothing) {
    connectClient();
    EXPECT_EQ(0, adspd_event_log_ctrl(1));
    // All three requests share one slot, so a waiting event log switch-on blocks the other kinds
    // too.
    EXPECT_EQ(-16, adspd_audio_log_ctrl(1));
    EXPECT_EQ(-16, adspd_audio_buf_ctrl(2));
    EXPECT_EQ(-16, adspd_event_log_ctrl(3));
    // A switch-off goes out at once and leaves the waiting switch-on alone.
    EXPECT_EQ(0, adspd_audio_log_ctrl(0));
    const std::string off = bytes({0, 7, 0, 2, 0, 0});
    EXPECT_EQ(hex(kPrepare + off), hex(sentBytes(kPrepare.size() + off.size())));

    ASSERT_TRUE(mFake->send(encodeResponse(8, 0)));
    const std::string deferred = bytes({0, 6, 0, 2, 0, 1});
    // The deferred command is still the first caller's; the refused calls neither replaced it nor
    // queued behind it.
    EXPECT_EQ(hex(kPrepare + off + deferred), hex(sentBytes(kPrepare.size() + off.size() + 6)));
}

TEST_F(AdspdTwoStageTest, APrepareResponseWithoutPayloadCountsAsRefused) {
    connectClient();
    EXPECT_EQ(0, adspd_audio_buf_ctrl(9));
    // 0x8008 is command 8 with the response bit set, here with no status to read.
    ASSERT_TRUE(mFake->send(jovfake::encodeMessage(0x8008, "")));
    EXPECT_EQ(std::vector<std::string>{"audio_buf_ctrl_cb(-5)"}, callsBeforeMarker());
    EXPECT_TRUE(slotEmpty());
}

TEST_F(AdspdTwoStageTest, AFailedDeferredSendCallsTheMemberWithMinus5AndEmptiesTheSlot) {
    connectClient();
    EXPECT_EQ(0, adspd_audio_log_ctrl(5));
    // Command 8 has to reach the fake before it stops reading, so that only the deferred send
    // fails. The fake can still send, which the response and the marker rely on.
    ASSERT_TRUE(mFake->waitForBytes(kPrepare.size()));
    mFake->stopReading();
    ASSERT_TRUE(mFake->send(encodeResponse(8, 0)));
    EXPECT_EQ(std::vector<std::string>{"audio_log_ctrl_cb(-5)"}, callsBeforeMarker());
    EXPECT_TRUE(slotEmpty());
}

TEST_F(AdspdTwoStageTest, TheSlotStaysOccupiedWhileTheMemberRuns) {
    connectClient();
    std::atomic<int> fromCallback{0};
    std::atomic<bool> slotHeld{false};
    // The hook runs on the receive thread while the member's call is still in progress, hence the
    // atomics.
    CallbackLog::setHook([&](const std::string& text) {
        if (text != "audio_log_ctrl_cb(-5)") return;
        slotHeld = !slotEmpty();
        fromCallback = adspd_event_log_ctrl(1);
    });
    EXPECT_EQ(0, adspd_audio_log_ctrl(5));
    ASSERT_TRUE(mFake->send(encodeResponse(8, 1)));
    ASSERT_TRUE(CallbackLog::waitForCalls(1));
    // A call is recorded before its hook runs, so waitForCalls alone could return too early. The
    // slot empties only after the member returns, and by then both results are set.
    EXPECT_TRUE(eventually(slotEmpty));
    EXPECT_TRUE(slotHeld.load());
    EXPECT_EQ(-16, fromCallback.load());
}

TEST_F(AdspdTwoStageTest, AFailedPrepareSendEmptiesTheSlotAgain) {
    connectClient();
    // Stopped before the request, so command 8 itself fails and the caller gets -5 directly.
    mFake->stopReading();
    EXPECT_EQ(-5, adspd_audio_log_ctrl(5));
    EXPECT_TRUE(slotEmpty());
    EXPECT_EQ(-5, adspd_event_log_ctrl(1)) << "not -16: the slot was emptied";
}

TEST_F(AdspdTwoStageTest, ACallbackCanStartATwoStageRequest) {
    // From the receive thread: the event starts a switch-on; the daemon
    // answers command 8 and the deferred command follows.
    connectClient();
    // Starts at 1 so that a hook that never ran can't pass for a successful 0.
    std::atomic<int> result{1};
    CallbackLog::setHook([&](const std::string& text) {
        if (text == "event_cb()") result = adspd_audio_log_ctrl(3);
    });
    mFake->replyOnce(8, encodeResponse(8, 0));
    ASSERT_TRUE(mFake->send(jovfake::encodeMessage(1, bytes({0, 1}))));
    const std::string deferred = bytes({0, 7, 0, 2, 0, 3});
    EXPECT_EQ(hex(kPrepare + deferred), hex(sentBytes(kPrepare.size() + deferred.size())));
    // Already set: the receive thread had to return from the hook before it could handle the
    // answer to command 8 and send the deferred bytes.
    EXPECT_EQ(0, result.load());
    EXPECT_TRUE(eventually(slotEmpty));
}

}  // namespace
}  // namespace jovtest
