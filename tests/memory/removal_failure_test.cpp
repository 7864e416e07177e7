// A read that empties chunks, and a writer's pass that wrote blocks, free
// nothing that is still queued when the queue's storage can't be had at that
// moment: the rest of the queue comes out once, in order, and nothing is read
// from freed memory (the AddressSanitizer build reports that).
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "jov_audio_fifo.h"
#include "jov_log_point.h"
#include "logpoint/log_point_inspector.h"
#include "logpoint/writer_state.h"
#include "support/probe/alloc_probe.h"
#include "support/temp_dir.h"

namespace {

using jovtest::AllocProbe;

constexpr unsigned int kChunks = 40;
constexpr unsigned int kChunkSamples = 100;

std::vector<short> chunkSamples(unsigned int chunk) {
    std::vector<short> s(kChunkSamples);
    for (unsigned int i = 0; i < kChunkSamples; ++i) s[i] = static_cast<short>(chunk * 1000 + i);
    return s;
}

TEST(RemovalFailure, AReadThatEmptiesManyChunksWithoutMemoryLeavesTheRestIntact) {
    AudioFifo fifo;
    for (unsigned int c = 0; c < kChunks; ++c) {
        std::vector<short> block = chunkSamples(c);
        fifo.push(block.data(), kChunkSamples);
    }
    constexpr unsigned int kEmptied = 35;
    std::vector<short> out(kEmptied * kChunkSamples);
    unsigned int got;
    {
        AllocProbe probe;
        probe.failFrom(1);
        got = fifo.read(out.data(), kEmptied * kChunkSamples);
    }
    ASSERT_EQ(got, kEmptied * kChunkSamples);
    for (unsigned int c = 0; c < kEmptied; ++c) {
        const std::vector<short> want = chunkSamples(c);
        ASSERT_TRUE(std::equal(want.begin(), want.end(), out.begin() + c * kChunkSamples)) << c;
    }

    ASSERT_EQ(fifo.size(), (kChunks - kEmptied) * kChunkSamples);
    std::vector<short> rest((kChunks - kEmptied) * kChunkSamples);
    ASSERT_EQ(fifo.read(rest.data(), static_cast<unsigned int>(rest.size())), rest.size());
    for (unsigned int c = kEmptied; c < kChunks; ++c) {
        const std::vector<short> want = chunkSamples(c);
        EXPECT_TRUE(
            std::equal(want.begin(), want.end(), rest.begin() + (c - kEmptied) * kChunkSamples))
            << c;
    }
    EXPECT_EQ(fifo.size(), 0u);
}

TEST(RemovalFailure, APassWhoseRemovalFindsNoMemoryWritesEveryBlockOnce) {
    jovtest::TempDir temp;
    const std::string path = temp.file("drained.raw");
    constexpr unsigned int kBlocks = 40;
    constexpr unsigned int kBlockBytes = 64;
    std::string expected;
    LogPoint logger;
    for (unsigned int b = 0; b < kBlocks; ++b) {
        const std::string block(kBlockBytes, static_cast<char>('A' + b % 26));
        ASSERT_TRUE(LogPointInspector::queueWithoutWriter(logger, block.data(), kBlockBytes));
        expected += block;
    }
    FILE* file = fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    setvbuf(file, nullptr, _IONBF, 0);
    jov::logpoint::WriterState state;
    size_t granted = 0;
    state.passSlots(kBlocks, &granted);  // the pass's room, had beforehand
    ASSERT_EQ(granted, kBlocks);
    bool drained;
    {
        AllocProbe probe;
        probe.failFrom(1);  // whatever the pass asks for
        drained = LogPointInspector::drain(logger, file, state);
    }
    fclose(file);
    EXPECT_TRUE(drained);
    EXPECT_EQ(LogPointInspector::queuedBlocks(logger), 0u);
    EXPECT_TRUE(jovtest::readFile(path) == expected);
}

}  // namespace
