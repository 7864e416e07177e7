// Several threads sending at once, the receive thread among them: every
// message on the wire stays whole, the deferred-request slot is taken by one
// thread only, and nobody sends on a socket that is being closed.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "adspd/adspd_internal.h"
#include "adspd/adspd_state.h"
#include "adspd/adspd_test_support.h"

namespace jovtest {
namespace {

using jovfake::AdspdMessage;

// Holds threads back until all have arrived, so that they start together.
class StartLine {
public:
    // The count must equal the number of threads that will arrive; with fewer, those that came
    // wait forever.
    explicit StartLine(int count) : mWaiting(count) {}
    void arriveAndWait() {
        std::unique_lock<std::mutex> lock(mLock);
        // The last arrival wakes the others, and its own wait returns at once because the
        // predicate already holds. Good for one start only: a further arrival would take the count
        // to -1 and block.
        if (--mWaiting == 0) mGo.notify_all();
        mGo.wait(lock, [&] { return mWaiting == 0; });
    }

private:
    std::mutex mLock;
    std::condition_variable mGo;
    int mWaiting;
};

// Reads four big-endian bytes; the caller makes sure that they exist. The inner cast to uint8_t
// keeps a byte such as 0x84 from being sign-extended: 00 1E 84 80 gives 2000000.
uint32_t be32At(const std::string& s, size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3]));
}

using AdspdConcurrencyTest = AdspdTest;

TEST_F(AdspdConcurrencyTest, ConcurrentRequestsWhileRepliesFlowStayWellFormed) {
    mFake->setResponder(jovfake::okResponse);
    connectClient();
    const std::string modelPath = mDir.file("model.bin");
    writeFile(modelPath, std::string(3000, 'm'));

    constexpr int kSenders = 4;
    constexpr int kEach = 300;
    std::atomic<int> sentOk{0};
    std::atomic<int> switchOns{0};
    std::atomic<bool> sendersDone{false};
    // One more than the senders, for the switch-on thread.
    StartLine start(kSenders + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kSenders; ++t) {
        threads.emplace_back([&, t] {
            start.arriveAndWait();
            for (int i = 0; i < kEach; ++i) {
                int result = adspd_key_value(t, i);
                EXPECT_EQ(0, result);
                // Successful calls are counted so that the messages on the wire can be matched
                // exactly. If all succeed, a sender adds 300 key values, 30 mic tests and 6
                // models, 336 in all.
                sentOk += result == 0;
                if (i % 10 == 0) sentOk += adspd_mic_test(i) == 0;
                if (i % 50 == 0) sentOk += adspd_load_acoustic_model(modelPath.c_str()) == 0;
            }
        });
    }
    // Switch-ons whose deferred commands the receive thread sends meanwhile.
    threads.emplace_back([&] {
        start.arriveAndWait();
        for (int i = 1; !sendersDone; ++i) {
            const int result = adspd_audio_log_ctrl(i);
            // -16 (EBUSY) is expected while an earlier switch-on's deferred command still holds
            // the slot.
            EXPECT_TRUE(result == 0 || result == -16) << result;
            if (result == 0) {
                ++sentOk;
                ++switchOns;
            }
            std::this_thread::yield();
        }
    });
    // The senders are joined before the flag is set, so switch-ons go on for as long as any sender
    // runs.
    for (int t = 0; t < kSenders; ++t) threads[t].join();
    sendersDone = true;
    threads.back().join();

    // Each switch-on also brings its deferred command.
    const size_t expected = static_cast<size_t>(sentOk + switchOns);
    ASSERT_TRUE(mFake->waitForMessages(expected));
    // The slot must be empty too before the messages are compared, or a deferred command could
    // still be on its way.
    ASSERT_TRUE(eventually([] {
        int16_t command;
        uint8_t value[2];
        return !jov::readPendingSlot(&command, value);
    }));
    EXPECT_EQ(0u, mFake->incompleteBytes());
    const std::vector<AdspdMessage> messages = mFake->messages();
    EXPECT_EQ(expected, messages.size());
    EXPECT_GT(switchOns.load(), 0);

    // Messages of different senders may interleave in any order, but each sender's own sequence
    // numbers must arrive as 0, 1, 2 and so on.
    std::vector<int> nextSequence(kSenders, 0);
    for (const AdspdMessage& m : messages) {
        switch (m.command) {
            // The payload is the two arguments of adspd_key_value(): the sender's number, then its
            // loop index.
            case 15: {
                ASSERT_EQ(8u, m.payload.size());
                const uint32_t sender = be32At(m.payload, 0);
                ASSERT_LT(sender, static_cast<uint32_t>(kSenders));
                EXPECT_EQ(static_cast<uint32_t>(nextSequence[sender]++), be32At(m.payload, 4));
                break;
            }
            case 4:
            case 7:
                // Only the length is checked, since the values change with the loop index.
                ASSERT_EQ(2u, m.payload.size());
                break;
            case 8:
                ASSERT_EQ(hex(bytes({0x00, 0x1E, 0x84, 0x80})), hex(m.payload));
                break;
            // The whole file travels as one message, so bytes of another sender mixed into it
            // would break the comparison.
            case 0x100:
                ASSERT_EQ(std::string(3000, 'm'), m.payload);
                break;
            default:
                FAIL() << "a message no request sends: command " << m.command << ", "
                       << m.payload.size() << " bytes";
        }
    }
    for (int t = 0; t < kSenders; ++t) EXPECT_EQ(kEach, nextSequence[t]);
}

// No responder is set here, so the first accepted switch-on keeps the slot and the other seven
// must get -16.
TEST_F(AdspdConcurrencyTest, OnlyOneOfSimultaneousSwitchOnsTakesTheSlot) {
    connectClient();
    constexpr int kThreads = 8;
    StartLine start(kThreads);
    std::atomic<int> accepted{0};
    std::atomic<int> busy{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.arriveAndWait();
            // Mixes the three kinds of switch-on, as they share one slot: threads 0, 3 and 6 use
            // the event log, 1, 4 and 7 the audio log, 2 and 5 the audio buffer. The arguments are
            // never zero.
            const int result = t % 3 == 0   ? adspd_event_log_ctrl(1)
                               : t % 3 == 1 ? adspd_audio_log_ctrl(t)
                                            : adspd_audio_buf_ctrl(t);
            accepted += result == 0;
            busy += result == -16;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(1, accepted.load());
    EXPECT_EQ(kThreads - 1, busy.load());
    const std::string prepare = bytes({0, 8, 0, 4, 0x00, 0x1E, 0x84, 0x80});
    // An empty message sent as an end mark. The stream keeps its order, so anything a refused
    // switch-on had sent would show up before it; expected are 8 bytes of the accepted one's first
    // message and the mark's 4-byte header.
    EXPECT_EQ(0, jov::adspd_send_msg(0x7777, 0, nullptr));
    EXPECT_EQ(hex(prepare + bytes({0x77, 0x77, 0, 0})), hex(sentBytes(12)));
}

TEST_F(AdspdConcurrencyTest, NoSendReachesADescriptorReusedAfterAHangUp) {
    // While threads send, the daemon hangs up and the receive thread closes
    // the socket; another thread keeps opening sockets, which take the freed
    // descriptor numbers. None of them may receive a byte.
    constexpr int kRounds = 5;
    // The pairs stay open through all rounds, so a stray byte is still there to be read at the
    // end.
    std::vector<std::pair<int, int>> pairs;
    for (int round = 0; round < kRounds; ++round) {
        connectClient();
        std::atomic<bool> stop{false};
        std::vector<std::thread> senders;
        for (int t = 0; t < 3; ++t) {
            senders.emplace_back([&] {
                while (!stop) {
                    const int result = adspd_key_value(1, 2);
                    // A send that meets the hang-up may fail with EINVAL (-22), EIO (-5) or
                    // ENOTCONN (-107); other errors fail the test.
                    EXPECT_TRUE(result == 0 || result == -22 || result == -5 || result == -107)
                        << result;
                }
            });
        }
        std::thread churner([&] {
            // Sixty pauses of 200 microseconds take at least 12 ms, so this normally goes on past
            // the hang-up at about 5 ms. The cap limits five rounds to 300 pairs, or 600
            // descriptors.
            for (int i = 0; i < 60 && !stop; ++i) {
                int fds[2];
                if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0)
                    pairs.emplace_back(fds[0], fds[1]);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        mFake->hangUp();
        ASSERT_TRUE(waitUntilDisconnected());
        // The churner finishes before the senders are stopped, so they keep trying to send while
        // freed descriptor numbers are being taken again.
        churner.join();
        stop = true;
        for (std::thread& sender : senders) sender.join();
    }
    size_t stray = 0;
    for (const auto& [mine, other] : pairs) {
        char byte;
        // MSG_DONTWAIT makes an empty socket return an error instead of blocking. Both ends are
        // read, because a byte written to one end comes out at the other.
        if (recv(mine, &byte, 1, MSG_DONTWAIT) > 0) ++stray;
        if (recv(other, &byte, 1, MSG_DONTWAIT) > 0) ++stray;
        close(mine);
        close(other);
    }
    EXPECT_EQ(0u, stray);
    // What the daemon received over all rounds must be whole copies of the one message sent, key
    // value (1, 2).
    for (const AdspdMessage& m : mFake->messages()) {
        ASSERT_EQ(15, m.command);
        ASSERT_EQ(hex(bytes({0, 0, 0, 1, 0, 0, 0, 2})), hex(m.payload));
    }
}

}  // namespace
}  // namespace jovtest
