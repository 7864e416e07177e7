// Several producers and consumers on one FIFO for a couple of seconds, mixing
// the plain and the blocking operations: every sample pushed is read exactly
// once, and each consumer sees each producer's samples in the order pushed.
// Run under the TSan build, this is also the race and deadlock check.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "jov_audio_fifo.h"
#include "support/log_capture.h"

namespace {

// Must stay within 256 for the item encoding, which leaves the producer the top 8 of 32 bits. The
// last id, 2, is the producer that uses the blocking push.
constexpr int kProducers = 3;
// Sequence numbers fill the low 24 bits, so this is both the bound a producer stays under and,
// less one, the mask that recovers the number.
constexpr uint32_t kSeqLimit = 1u << 24;
constexpr unsigned int kBacklogLimit = 8192;
constexpr auto kRunTime = std::chrono::milliseconds(2000);
// Bounds the wait for the consumers, so lost samples end in failed expectations rather than a
// hang.
constexpr auto kDrainLimit = std::chrono::seconds(60);

// Each item is a pair of samples carrying producer << 24 | sequence number.
// Pushes and reads are whole pairs (equal rates, mono), so pairs never split.
void encode(int producer, uint32_t seq, short* pair) {
    // Producer 2, sequence 70000 (0x11170) gives 0x02011170, stored as 0x0201 and 0x1170.
    const uint32_t v = (static_cast<uint32_t>(producer) << 24) | seq;
    pair[0] = static_cast<short>(v >> 16);
    pair[1] = static_cast<short>(v & 0xffff);
}

uint32_t decode(const short* pair) {
    // Going through uint16_t stops sign extension: a low half of 0x8000 is a negative short and
    // would otherwise widen to 0xffff8000, wiping out the producer bits.
    return (static_cast<uint32_t>(static_cast<uint16_t>(pair[0])) << 16) |
           static_cast<uint16_t>(pair[1]);
}

enum class ConsumerKind { kPolling, kBlockingRead, kWaitThenRead };

// One per consumer thread, written by that thread alone and read by the test after the join, so it
// needs no lock.
struct Consumed {
    std::vector<uint32_t> items;
    int oddReads = 0;
};

// Producers publish their totals as they finish, and consumers run until the samples read reach
// that sum. The totals count samples, two per item.
class AudioFifoConcurrency : public ::testing::Test {
protected:
    void SetUp() override {
        // The test asserts that no discard message was logged, so messages from earlier tests must
        // not be left to match.
        jovtest::clearLog();
        jovtest::setLogEcho(false);
    }
    void TearDown() override { jovtest::setLogEcho(true); }

    void produce(int id, bool blocking) {
        std::mt19937 rng(static_cast<unsigned int>(id) + 1);
        std::uniform_int_distribution<int> pairs(1, 32);
        std::vector<short> block(64);
        uint32_t seq = 0;
        const auto end = std::chrono::steady_clock::now() + kRunTime;
        // 32 is the largest block, so checking the room for it up front keeps every number below
        // 2^24 and out of the producer bits.
        while (std::chrono::steady_clock::now() < end && seq + 32 < kSeqLimit) {
            const int n = pairs(rng);
            for (int i = 0; i < n; ++i) encode(id, seq++, &block[2 * i]);
            if (blocking) {
                mFifo.blockingPush(block.data(), 2 * n);
            } else {
                // The plain push is followed by a wait for the consumers to catch up, which bounds
                // the backlog. The block is queued first, so the limit can be overshot.
                mFifo.push(block.data(), 2 * n);
                while (mFifo.size() > kBacklogLimit && !mStop.load()) sched_yield();
            }
        }
        // Each producer writes only its own element, and the test reads the array after joining
        // them, so plain integers suffice.
        mPushed[id] = seq;
        mPushedTotal.fetch_add(2ull * seq);
    }

    bool allRead() const {
        // The done flag is needed because a producer adds its total only at the end: before that,
        // 0 read against 0 pushed would already look complete.
        return mProducersDone.load() && mReadTotal.load() >= mPushedTotal.load();
    }

    void consume(ConsumerKind kind, unsigned int seed, Consumed* result) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<unsigned int> pairs(1, 64);
        std::vector<short> buf(128);
        while (!mStop.load() && !allRead()) {
            // Always even, so a read never asks for half an item, and at most 128, the size of the
            // buffer.
            const unsigned int want = 2 * pairs(rng);
            unsigned int got = 0;
            switch (kind) {
                case ConsumerKind::kPolling:
                    got = mFifo.read(buf.data(), want);
                    break;
                case ConsumerKind::kBlockingRead:
                    got = mFifo.blockingRead(buf.data(), want);
                    break;
                case ConsumerKind::kWaitThenRead:
                    // Waiting and reading are separate calls, so another consumer may take the
                    // samples in between and the read may return fewer, or none.
                    mFifo.waitForSamples(want);
                    got = mFifo.read(buf.data(), want);
                    break;
            }
            // An odd count would split an item and shift the decoding of what follows, so it is
            // recorded and checked after the join.
            if (got % 2 != 0) ++result->oddReads;
            for (unsigned int i = 0; i + 1 < got; i += 2) result->items.push_back(decode(&buf[i]));
            mReadTotal.fetch_add(got);
            if (got == 0) sched_yield();
        }
    }

    AudioFifo mFifo;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mProducersDone{false};
    std::atomic<unsigned long long> mPushedTotal{0};
    std::atomic<unsigned long long> mReadTotal{0};
    uint32_t mPushed[kProducers] = {};
};

TEST_F(AudioFifoConcurrency, EverySampleIsReadOnceAndInOrder) {
    const ConsumerKind kinds[] = {ConsumerKind::kPolling, ConsumerKind::kBlockingRead,
                                  ConsumerKind::kWaitThenRead, ConsumerKind::kPolling};
    constexpr int kConsumers = sizeof(kinds) / sizeof(kinds[0]);
    Consumed consumed[kConsumers];

    std::vector<std::thread> consumers;
    for (int c = 0; c < kConsumers; ++c) {
        // The index is captured by value because the loop changes it; the arrays are captured by
        // reference and outlive the threads, which are joined before the checks.
        consumers.emplace_back(
            [this, &kinds, &consumed, c] { consume(kinds[c], 100 + c, &consumed[c]); });
    }
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([this, p] { produce(p, p == kProducers - 1); });
    }
    std::atomic<bool> observing{true};
    std::thread observer([&] {
        while (observing.load()) {
            (void)mFifo.size();
            // Wakes waiting threads when nothing may have changed, so the blocking calls must cope
            // with wake-ups that bring no samples.
            mFifo.signalThreads();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });

    for (std::thread& t : producers) t.join();
    // Set only after the joins, so whoever sees the flag also sees the final pushed total.
    mProducersDone.store(true);
    const auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
    while (!allRead() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    mStop.store(true);
    // The observer's wake-ups renew the deadline of every wait, so it stops
    // first; consumers still waiting then give up within one second.
    observing.store(false);
    observer.join();
    for (std::thread& t : consumers) t.join();

    EXPECT_FALSE(jovtest::loggedContaining("AudioFifo", "discarding"));
    // The drain loop ends on "at least as many", so this equality is what catches samples read too
    // often.
    EXPECT_EQ(mReadTotal.load(), mPushedTotal.load());
    EXPECT_EQ(mFifo.size(), 0u);

    std::vector<std::vector<uint8_t>> seen(kProducers);
    for (int p = 0; p < kProducers; ++p) {
        // Guards against passing on next to no traffic.
        EXPECT_GT(mPushed[p], 1000u) << "producer " << p << " barely ran";
        seen[p].assign(mPushed[p], 0);
    }
    for (int c = 0; c < kConsumers; ++c) {
        EXPECT_EQ(consumed[c].oddReads, 0) << "consumer " << c;
        int64_t last[kProducers];
        // Starts below zero so that sequence number 0 counts as an advance; the type is signed for
        // the same reason.
        for (int64_t& l : last) l = -1;
        for (uint32_t v : consumed[c].items) {
            const uint32_t p = v >> 24;
            const uint32_t seq = v & (kSeqLimit - 1);
            // Both range checks come before the value is used as an index, so a corrupt item fails
            // the test instead of reaching outside the arrays.
            ASSERT_LT(p, static_cast<uint32_t>(kProducers)) << "not a pushed item: " << v;
            ASSERT_LT(seq, mPushed[p]) << "not a pushed item: " << v;
            // Gaps are fine, since other consumers take the items between: 0, 1, 5 passes, while
            // 5, 3 or 5, 5 fails. One consumer thus counts an item at most once, and the 8-bit
            // counters can't wrap.
            ASSERT_GT(static_cast<int64_t>(seq), last[p])
                << "consumer " << c << " saw producer " << p << " out of order";
            last[p] = seq;
            ++seen[p][seq];
        }
    }
    for (int p = 0; p < kProducers; ++p) {
        for (uint32_t seq = 0; seq < mPushed[p]; ++seq) {
            // A count of 0 is a lost item, 2 or more an item handed to several consumers.
            ASSERT_EQ(seen[p][seq], 1) << "producer " << p << " item " << seq;
        }
    }
}

}  // namespace
