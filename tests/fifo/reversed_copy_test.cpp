// Every reversed-copy variant of the build against the plain reversed loop:
// same samples for every count around the variants' block sizes and every
// alignment of source and destination, nothing written outside the
// destination.
#include "fifo/reversed_copy.h"

#include <gtest/gtest.h>
#include <stddef.h>

#include <string>
#include <vector>

namespace {

using jov::fifo::ReversedCopyFn;

constexpr short kGuard = 0x5a5a;
constexpr size_t kMaxOffset = 16;  // samples: every position within 32 bytes

std::vector<size_t> counts() {
    std::vector<size_t> n;
    for (size_t i = 0; i <= 80; ++i) n.push_back(i);
    for (size_t i : {95u, 96u, 97u, 127u, 128u, 129u, 160u, 479u, 480u, 481u, 960u, 1023u}) {
        n.push_back(i);
    }
    return n;
}

// Returns the first mismatch as text, or "" when dst holds src reversed and
// its guards are intact.
std::string checkOne(ReversedCopyFn copy, size_t n, size_t srcOffset, size_t dstOffset) {
    std::vector<short> src(n + kMaxOffset);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<short>(i * 40503u + 7);
    std::vector<short> dst(n + 2 * kMaxOffset, kGuard);
    copy(src.data() + srcOffset, dst.data() + dstOffset, n);
    for (size_t i = 0; i < dst.size(); ++i) {
        const bool inside = i >= dstOffset && i < dstOffset + n;
        const short want = inside ? src[srcOffset + n - 1 - (i - dstOffset)] : kGuard;
        if (dst[i] != want) {
            return "n=" + std::to_string(n) + " src+" + std::to_string(srcOffset) + " dst+" +
                   std::to_string(dstOffset) + " at " + std::to_string(i) + ": " +
                   std::to_string(dst[i]) + " != " + std::to_string(want);
        }
    }
    return "";
}

std::string firstMismatch(ReversedCopyFn copy) {
    for (size_t n : counts()) {
        for (size_t s = 0; s < kMaxOffset; ++s) {
            for (size_t d = 0; d < kMaxOffset; ++d) {
                std::string error = checkOne(copy, n, s, d);
                if (!error.empty()) return error;
            }
        }
    }
    return "";
}

TEST(ReversedCopy, EveryVariantWritesExactlyTheReversedSamples) {
    const jov::fifo::ReversedCopyList list = jov::fifo::reversedCopyVariants();
    ASSERT_GE(list.count, 1);
    EXPECT_STREQ(list.items[0]->name, "portable");
    for (int v = 0; v < list.count; ++v) {
        SCOPED_TRACE(list.items[v]->name);
        EXPECT_EQ(firstMismatch(list.items[v]->copy), "");
    }
    SCOPED_TRACE("preferred");
    EXPECT_EQ(firstMismatch(jov::fifo::copyReversed), "");
}

}  // namespace
