// Several threads logging at once: the file holds every byte once, and each
// thread's blocks in the order that thread logged them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "logpoint/log_point_fixture.h"
#include "logpoint/log_point_inspector.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

constexpr unsigned kThreads = 4;
constexpr unsigned kBlocksPerThread = 25000;
// A tagged block starts with its thread (1 byte), its sequence number (4) and
// its length (2); every 50th block is empty and carries nothing.
constexpr size_t kTagSize = 7;
// Callers outrun the writer by far, and the queue drops blocks past 768000
// bytes: the callers let the writer catch up now and then, which keeps the
// backlog well below that (at most 4 x 100 blocks of 257 bytes above the limit).
constexpr unsigned kCatchUpEvery = 100;
constexpr size_t kBacklogLimit = 256 * 1024;

size_t blockLength(unsigned thread, unsigned seq) {
    if (seq % 50 == 49) return 0;
    return kTagSize + (seq * 37u + thread * 11u) % 250u;
}

uint8_t payloadByte(unsigned thread, unsigned seq, size_t i) {
    return static_cast<uint8_t>(thread * 31u + seq * 7u + i);
}

std::string makeBlock(unsigned thread, unsigned seq) {
    const size_t length = blockLength(thread, seq);
    std::string block(length, '\0');
    if (length == 0) return block;
    block[0] = static_cast<char>(thread);
    for (int b = 0; b < 4; ++b) block[1 + b] = static_cast<char>(seq >> (8 * b));
    block[5] = static_cast<char>(length & 0xff);
    block[6] = static_cast<char>(length >> 8);
    for (size_t i = kTagSize; i < length; ++i)
        block[i] = static_cast<char>(payloadByte(thread, seq, i));
    return block;
}

class LoadTest : public LogPointTest {};

TEST_F(LoadTest, ConcurrentCallersLoseNoByteAndKeepTheirOwnOrder) {
    const std::string path = file("load.raw");
    size_t expectedBytes = 0;
    size_t expectedTagged[kThreads + 1] = {};
    for (unsigned t = 1; t <= kThreads; ++t) {
        for (unsigned s = 0; s < kBlocksPerThread; ++s) {
            expectedBytes += blockLength(t, s);
            if (blockLength(t, s) > 0) ++expectedTagged[t];
        }
    }

    LogPoint* logger = logpoint_init();
    logpoint_set_filename(logger, path.c_str());
    std::vector<std::thread> callers;
    for (unsigned t = 1; t <= kThreads; ++t) {
        callers.emplace_back([logger, t] {
            for (unsigned s = 0; s < kBlocksPerThread; ++s) {
                const std::string block = makeBlock(t, s);
                logpoint_log_data(logger, block.data(), static_cast<unsigned>(block.size()));
                if (s % kCatchUpEvery == kCatchUpEvery - 1) {
                    waitFor(
                        [&] { return LogPointInspector::queuedBytes(*logger) < kBacklogLimit; });
                }
            }
        });
    }
    for (std::thread& c : callers) c.join();
    logpoint_close(logger);

    const std::string contents = readFile(path);
    ASSERT_EQ(contents.size(), expectedBytes);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(contents.data());
    unsigned nextSeq[kThreads + 1] = {};
    size_t tagged[kThreads + 1] = {};
    size_t at = 0;
    while (at < contents.size()) {
        ASSERT_LE(at + kTagSize, contents.size()) << "torn block at " << at;
        const unsigned thread = bytes[at];
        ASSERT_TRUE(thread >= 1 && thread <= kThreads) << "no block starts at " << at;
        const unsigned seq = bytes[at + 1] | bytes[at + 2] << 8 | bytes[at + 3] << 16 |
                             static_cast<unsigned>(bytes[at + 4]) << 24;
        const size_t length = bytes[at + 5] | bytes[at + 6] << 8;
        // Empty blocks leave gaps in a thread's sequence numbers.
        while (blockLength(thread, nextSeq[thread]) == 0) ++nextSeq[thread];
        ASSERT_EQ(seq, nextSeq[thread]) << "thread " << thread << " out of order at " << at;
        ASSERT_EQ(length, blockLength(thread, seq));
        ASSERT_LE(at + length, contents.size());
        for (size_t i = kTagSize; i < length; ++i) {
            ASSERT_EQ(bytes[at + i], payloadByte(thread, seq, i))
                << "block " << thread << "/" << seq;
        }
        ++nextSeq[thread];
        ++tagged[thread];
        at += length;
    }
    for (unsigned t = 1; t <= kThreads; ++t) EXPECT_EQ(tagged[t], expectedTagged[t]) << t;
    EXPECT_TRUE(loggedTexts(kTag).empty());
}

}  // namespace
}  // namespace jovtest
