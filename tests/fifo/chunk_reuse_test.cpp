// Drained chunks refilled by later pushes: a refilled chunk holds that push's
// samples only, whatever the sizes of the pushes before it, and each FIFO
// refills its own.
#include <gtest/gtest.h>
#include <sched.h>
#include <stddef.h>

#include <atomic>
#include <iterator>
#include <thread>
#include <vector>

#include "fifo/chunk_pool.h"
#include "fifo/fifo_test_support.h"
#include "jov_audio_fifo.h"

namespace {

using fifotest::drain;
using jov::fifo::ChunkArray;
using jov::fifo::kPoolMaxSamples;
using Samples = std::vector<short>;

Samples block(size_t n, int seed) {
    Samples s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<short>(seed * 1000 + static_cast<int>(i % 997));
    return s;
}

// Push sizes in the order they run: the same size again, smaller (within and
// below half the room), larger within the room, larger than it, empty, and
// larger than the pool may keep.
const size_t kPushSizes[] = {
    480, 480, 300, 100, 7, 0, 240, 480, 960, 1, 0, 481, kPoolMaxSamples + 1, 480};

TEST(ChunkReuse, EachPushComesOutAsPushedAfterThePushesBefore) {
    AudioFifo first;
    AudioFifo second;
    int seed = 1;
    for (size_t n : kPushSizes) {
        // Alternating FIFOs, so that one drains what the other refills.
        AudioFifo& fifo = seed % 2 == 0 ? first : second;
        const Samples in = block(n, seed++);
        Samples pushed = in;
        fifo.push(pushed.data(), static_cast<unsigned int>(n));
        EXPECT_EQ(fifo.size(), n);
        EXPECT_EQ(drain(fifo), in) << "push of " << n;
    }
}

TEST(ChunkReuse, APartlyReadChunkStaysQueuedWhileTheNextPushGetsItsOwn) {
    AudioFifo fifo;
    const Samples a = block(480, 1);
    const Samples b = block(480, 2);
    Samples pushed = a;
    fifo.push(pushed.data(), 480);
    Samples out(100);
    ASSERT_EQ(fifo.read(out.data(), 100), 100u);
    pushed = b;
    fifo.push(pushed.data(), 480);

    Samples want(a.begin() + 100, a.end());
    want.insert(want.end(), b.begin(), b.end());
    EXPECT_EQ(drain(fifo), want);
}

// What a push takes: the drained chunk, as it is when it has the room (its
// storage untouched), grown when it hasn't; a chunk larger than the pool keeps
// is freed when drained. Either way the chunk holds exactly that push.
TEST(ChunkReuse, ADrainedChunkIsRefilledInPlaceWhenItHasTheRoom) {
    struct Case {
        size_t drained;  // samples of the chunk drained first
        size_t pushed;
        bool kept;     // pooled once drained
        bool inPlace;  // refilled without new storage
    };
    const Case cases[] = {
        {480, 480, true, true},   {480, 160, true, true},
        {480, 1, true, true},     {480, 481, true, true},  // a chunk's room has headroom
        {480, 4000, true, false}, {kPoolMaxSamples, 16, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.drained << " -> " << c.pushed);
        ChunkArray chunks;
        const Samples first = block(c.drained, 1);
        ASSERT_TRUE(jov::fifo::storeReversed(chunks, first.data(), first.size()));
        const short* storage = chunks[0]->array();
        Samples out(std::max(c.drained, c.pushed) + 1);
        ASSERT_EQ(jov::fifo::takeOldest(chunks, out.data(), c.drained), c.drained);
        ASSERT_TRUE(std::equal(first.begin(), first.end(), out.begin()));
        EXPECT_EQ(jov::fifo::pooledChunks(chunks), c.kept ? 1u : 0u);

        const Samples second = block(c.pushed, 2);
        ASSERT_TRUE(jov::fifo::storeReversed(chunks, second.data(), second.size()));
        EXPECT_EQ(jov::fifo::queuedSamples(chunks), c.pushed);
        if (c.inPlace) {
            EXPECT_EQ(chunks[0]->array(), storage);
        }
        ASSERT_EQ(jov::fifo::takeOldest(chunks, out.data(), c.pushed + 1), c.pushed);
        EXPECT_TRUE(std::equal(second.begin(), second.end(), out.begin()));
        jov::fifo::releaseAll(chunks);
    }
}

// After a backlog the FIFO keeps no more drained chunks than its bound; it
// gives them all back when cleared, when a format changes and when closed,
// and not before: an idle FIFO keeps what it kept.
TEST(ChunkReuse, ThePoolIsBoundedAndGivenBackOffTheAudioPath) {
    using jov::fifo::kPoolMaxChunks;
    enum class GiveBack { kClear, kFormatChange };
    for (GiveBack giveBack : {GiveBack::kClear, GiveBack::kFormatChange}) {
        AudioFifo fifo;
        Samples in = block(480, 1);
        for (int i = 0; i < 40; ++i) fifo.push(in.data(), 480);
        EXPECT_EQ(AudioFifoTestPeer::pooledChunks(fifo), 0u);
        Samples out(480);
        for (int i = 0; i < 40; ++i) ASSERT_EQ(fifo.read(out.data(), 480), 480u);
        EXPECT_EQ(AudioFifoTestPeer::pooledChunks(fifo), kPoolMaxChunks);
        EXPECT_LE(AudioFifoTestPeer::pooledSamples(fifo), kPoolMaxSamples);
        EXPECT_EQ(fifo.read(out.data(), 480), 0u);
        EXPECT_EQ(AudioFifoTestPeer::pooledChunks(fifo), kPoolMaxChunks)
            << "idle, it keeps its pool";
        if (giveBack == GiveBack::kClear) {
            fifo.clear();
        } else {
            fifo.setOutputFormat(16000, 1);
        }
        EXPECT_EQ(AudioFifoTestPeer::pooledChunks(fifo), 0u);
        // And it works as before.
        fifo.push(in.data(), 480);
        EXPECT_GT(fifo.size(), 0u);
    }
}

// Each FIFO has its own writer and reader thread, so that pooled chunks pass
// between threads while both queues hold chunks. Every
// sample carries its position in its FIFO's stream (offset per FIFO), so a
// chunk refilled with stale or foreign samples shows as a break in the stream.
// Run under the TSan build, this is also the race check of the hand-over.
TEST(ChunkReuse, WritersAndReadersOfTwoFifosEachReadTheirOwnStream) {
    constexpr int kFifos = 2;
    constexpr int kRounds = 300;  // each round pushes every size once
    constexpr unsigned int kBacklogLimit = 4096;
    constexpr unsigned int kWriterPushSizes[] = {480, 160, 1, 0, 960, 479, 33, 481, 240, 17};
    constexpr unsigned int kReaderReadSizes[] = {480, 7, 1000, 160, 1, 333};
    constexpr unsigned int kLargestPush = 960;
    constexpr unsigned int kLargestRead = 1000;
    unsigned long long perRound = 0;
    for (unsigned int n : kWriterPushSizes) perRound += n;
    const unsigned long long total = perRound * kRounds;

    AudioFifo fifos[kFifos];
    std::atomic<bool> written[kFifos] = {};
    std::vector<unsigned short> read[kFifos];
    std::vector<std::thread> threads;
    for (int f = 0; f < kFifos; ++f) {
        threads.emplace_back([&, f] {
            auto next = static_cast<unsigned short>(f * 20000);
            std::vector<short> block(kLargestPush);
            for (int round = 0; round < kRounds; ++round) {
                for (unsigned int n : kWriterPushSizes) {
                    for (unsigned int k = 0; k < n; ++k) block[k] = static_cast<short>(next++);
                    fifos[f].push(block.data(), n);
                    while (fifos[f].size() > kBacklogLimit) sched_yield();
                }
            }
            written[f].store(true);
        });
        threads.emplace_back([&, f] {
            std::vector<short> out(kLargestRead);
            // Until the writer is done and a read after that finds nothing,
            // however many samples that makes.
            for (size_t i = 0;; ++i) {
                const bool last = written[f].load();
                const unsigned int want = kReaderReadSizes[i % std::size(kReaderReadSizes)];
                const unsigned int got = fifos[f].read(out.data(), want);
                for (unsigned int k = 0; k < got; ++k) {
                    read[f].push_back(static_cast<unsigned short>(out[k]));
                }
                if (got == 0) {
                    if (last) break;
                    sched_yield();
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();

    for (int f = 0; f < kFifos; ++f) {
        SCOPED_TRACE(testing::Message() << "FIFO " << f);
        ASSERT_EQ(read[f].size(), total);
        auto want = static_cast<unsigned short>(f * 20000);
        for (size_t k = 0; k < read[f].size(); ++k, ++want) {
            ASSERT_EQ(read[f][k], want) << "at " << k;
        }
        EXPECT_EQ(fifos[f].size(), 0u);
    }
}

}  // namespace
