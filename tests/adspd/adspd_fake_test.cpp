// The fake daemon's own framing, which the other tests rely on to judge what
// the client sent.
#include <gtest/gtest.h>

#include "adspd/adspd_test_support.h"

namespace jovtest {
namespace {

using jovfake::AdspdMessage;
using jovfake::encodeMessage;
using jovfake::parseMessages;

TEST(AdspdFakeFramingTest, ParsesWholeMessagesAndLeavesAnIncompleteTail) {
    const std::string stream = encodeMessage(0x0102, "ab") + encodeMessage(0x8003, "") +
                               encodeMessage(0x4001, std::string(300, 'z'));
    // Tries every possible cut, so the stream also ends inside each header and each payload.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        // Starts at a value that no cut expects, so the parser has to set it even when it finds
        // nothing.
        size_t consumed = 99;
        const std::vector<AdspdMessage> found = parseMessages(stream.substr(0, cut), &consumed, 4);
        // With four header bytes each, the messages end at 4 + 2 = 6, 6 + 4 = 10 and 10 + 304 =
        // 314. A cut at 9 therefore yields one message and 6 consumed bytes.
        const size_t whole = cut < 6 ? 0 : cut < 10 ? 1 : cut < stream.size() ? 2 : 3;
        ASSERT_EQ(whole, found.size()) << "cut at " << cut;
        EXPECT_EQ(whole == 0 ? 0u : whole == 1 ? 6u : whole == 2 ? 10u : stream.size(), consumed);
        if (whole >= 1) {
            EXPECT_EQ(0x0102, found[0].command);
            EXPECT_EQ("ab", found[0].payload);
            EXPECT_EQ(4, found[0].connection);
        }
        if (whole >= 2) {
            EXPECT_EQ(0x8003, found[1].command);
        }
        if (whole == 3) {
            EXPECT_EQ(std::string(300, 'z'), found[2].payload);
        }
    }
}

TEST(AdspdFakeFramingTest, OkResponsesCarryWhatTheClientRequires) {
    struct Row {
        uint16_t request;
        std::string payload;
        std::string expected;
    };
    // The answer to 15 repeats the key and value of the request, while the answer to 14 carries
    // two fixed times, 0x03E8 = 1000 and 0x07D0 = 2000.
    const std::vector<Row> rows = {
        {4, bytes({0, 1}), bytes({0x80, 4, 0, 2, 0, 0})},
        {0x4000, "", bytes({0xC0, 0, 0, 2, 0, 0})},
        {15, bytes({0, 0, 0, 2, 0, 0, 0, 1}),
         bytes({0x80, 15, 0, 10, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1})},
        {14, "", bytes({0x80, 14, 0, 10, 0, 0, 0, 0, 0x03, 0xE8, 0, 0, 0x07, 0xD0})},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(hex(row.expected), hex(jovfake::okResponse({1, row.request, row.payload})));
    }
    // Four header bytes plus the 98 that the client needs at least for response 10.
    EXPECT_EQ(4u + 98u, jovfake::okResponse({1, 10, bytes({0, 1})}).size());
}

}  // namespace
}  // namespace jovtest
