// The receive side against an awkward daemon: messages in pieces, slow
// pieces, floods, hang-ups in the middle of a message, the largest payload.
#include <gtest/gtest.h>

#include "adspd/adspd_state.h"
#include "adspd/adspd_test_support.h"

namespace jovtest {
namespace {

using jovfake::be32;
using jovfake::encodeMessage;
using jovfake::encodeResponse;

using AdspdStreamTest = AdspdTest;

TEST_F(AdspdStreamTest, HeaderAndPayloadSplitAcrossWritesWithPauses) {
    connectClient();
    // The message is 14 bytes: four of header, two of status, four of key and four of value. Four
    // single bytes split the header. The pieces of 3, 3 and 2 then end after the key's first byte,
    // at the key's end and halfway through the value, which leaves 2 bytes to follow.
    const std::string message = encodeResponse(15, 0, be32(2) + be32(1));
    ASSERT_TRUE(mFake->sendInPieces(message, {1, 1, 1, 1, 3, 3, 2}, 20));
    EXPECT_EQ(std::vector<std::string>{"key_value_cb(0,2,1)"}, callsBeforeMarker());
}

TEST_F(AdspdStreamTest, MessagesSplitAtEveryByte) {
    connectClient();
    // The messages are 14, 6 and 6 bytes with nothing between them, so the reader finds each
    // header just by the length in the one before. A miscount of one byte would spoil what
    // follows.
    const std::string stream = encodeResponse(15, 0, be32(1) + be32(2)) + encodeResponse(4, 0) +
                               encodeMessage(1, bytes({0, 1}));
    ASSERT_TRUE(mFake->sendInPieces(stream, std::vector<size_t>(stream.size(), 1), 1));
    const std::vector<std::string> expected = {"key_value_cb(0,1,2)", "mic_test_cb(0)",
                                               "event_cb()"};
    EXPECT_EQ(expected, callsBeforeMarker());
}

TEST_F(AdspdStreamTest, APauseLongerThanTheReceiveTimeOutInsideAMessage) {
    // At the real pace: the socket's one-second receive time-out passes in
    // the middle of the payload, and the message is still read whole.
    connectClient();
    const std::string message = encodeResponse(15, 0, be32(3) + be32(4));
    // The first 6 bytes are the header and the status, so the pause of 1300 ms falls after the
    // payload has begun.
    ASSERT_TRUE(mFake->sendInPieces(message, {6}, 1300));
    EXPECT_EQ(std::vector<std::string>{"key_value_cb(0,3,4)"}, callsBeforeMarker());
}

TEST_F(AdspdStreamTest, AFloodOfSmallRepliesArrivesWholeAndInOrder) {
    connectClient();
    constexpr int kCount = 5000;
    std::string flood;
    // The key counts up while the value counts down, so a lost, repeated or swapped reply shows at
    // its own index. At 14 bytes each, the flood is 70,000 bytes.
    for (int i = 0; i < kCount; ++i) flood += encodeResponse(15, 0, be32(i) + be32(kCount - i));
    ASSERT_TRUE(mFake->send(flood));
    ASSERT_TRUE(CallbackLog::waitForCalls(kCount));
    const std::vector<std::string> texts = CallbackLog::texts();
    ASSERT_EQ(static_cast<size_t>(kCount), texts.size());
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ("key_value_cb(0," + std::to_string(i) + "," + std::to_string(kCount - i) + ")",
                  texts[i]);
    }
}

TEST_F(AdspdStreamTest, TheLargestPayloadIsReadWhole) {
    connectClient();
    // The length field has 16 bits, so a payload ends at 65535 bytes. The status takes two of
    // them, which leaves 65533 for the version. Its last byte is the zero that onVersion needs to
    // find the end, hence 65532 letters in the logged text.
    std::string version(65533, 'v');
    version.back() = '\0';
    ASSERT_TRUE(mFake->send(encodeResponse(11, 0, version) +
                            encodeMessage(0x1234, std::string(65535, 'x'))));
    // The second message has a command that leads to no callback. Its 65535 bytes must still be
    // read off the stream, or the marker would be looked for in the middle of them.
    const std::vector<std::string> calls = callsBeforeMarker();
    ASSERT_EQ(1u, calls.size());
    EXPECT_TRUE(calls[0] == "dsp_version_cb(0,\"" + std::string(65532, 'v') + "\")");
}

struct CutCase {
    std::string name;
    std::string sent;  // what the daemon sends before hanging up
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class AdspdCutStreamTest : public AdspdTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(AdspdCutStreamTest, AHangUpInsideAMessageIsADisconnectAndNothingIsDispatched) {
    connectClient();
    ASSERT_TRUE(mFake->send(GetParam().sent));
    mFake->hangUp();
    ASSERT_TRUE(waitUntilDisconnected());
    EXPECT_EQ(std::vector<std::string>{"disconnect_cb()"}, CallbackLog::texts());
    EXPECT_EQ(nullptr, jov::gAdspdCallbacks.load());
}

const std::string kKeyValue = encodeResponse(15, 0, be32(2) + be32(1));

// Of kKeyValue's 14 bytes, cuts at 1 and 3 end inside the header, at 4 between header and payload,
// and at 8 and 13 inside the payload. The large row keeps 30000 of 40004 bytes, so 29996 of its
// 40000 payload bytes arrive.
INSTANTIATE_TEST_SUITE_P(
    Cuts, AdspdCutStreamTest,
    ::testing::Values(CutCase{"nothing", ""}, CutCase{"one_header_byte", kKeyValue.substr(0, 1)},
                      CutCase{"three_header_bytes", kKeyValue.substr(0, 3)},
                      CutCase{"header_only", kKeyValue.substr(0, 4)},
                      CutCase{"part_of_the_payload", kKeyValue.substr(0, 8)},
                      CutCase{"all_but_one_byte", kKeyValue.substr(0, kKeyValue.size() - 1)},
                      CutCase{"large_payload_cut",
                              encodeMessage(0x800B, std::string(40000, 'a')).substr(0, 30000)}),
    [](const ::testing::TestParamInfo<CutCase>& row) { return row.param.name; });

}  // namespace
}  // namespace jovtest
