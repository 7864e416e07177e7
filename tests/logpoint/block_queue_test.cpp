// The queue's storage: blocks of every size taken from the reserved ring and,
// when it has no room, allocated on their own, mixed in one queue whose
// pointer ring wraps and grows; the writer's view (copyFront) and removals see
// them in the order logged, each once, with their bytes intact.
#include "logpoint/block_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "logpoint/log_point_fixture.h"

namespace jovtest {
namespace {

using jov::logpoint::BlockQueue;

class BlockQueueTest : public ::testing::Test {
protected:
    void TearDown() override { jov::logpoint::setQueuedBytesLimitForTest(0); }
};

// Writes `n` blocks as the writer does: copies their pointers, checks them
// against the model, removes them.
void writeFront(BlockQueue& queue, std::deque<std::string>& model, size_t n) {
    std::vector<LogPoint::Buffer*> pass(n);
    queue.copyFront(pass.data(), n);
    size_t bytes = 0;
    for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(pass[i]->data), pass[i]->length),
                  model[i])
            << "block " << i;
        bytes += pass[i]->length;
    }
    queue.removeWritten(n, bytes);
    model.erase(model.begin(), model.begin() + static_cast<long>(n));
}

TEST_F(BlockQueueTest, MixedSizesComeOutInOrderThroughWrapsAndGrowth) {
    for (bool reserved : {true, false}) {
        SCOPED_TRACE(reserved ? "reserved" : "unreserved");
        // Storage reserved for a smaller bound than the one then in force, so
        // that blocks also find it full.
        jov::logpoint::setQueuedBytesLimitForTest(1000);
        BlockQueue queue;
        if (reserved) {
            ASSERT_TRUE(queue.reserve());
        }
        jov::logpoint::setQueuedBytesLimitForTest(6000);
        const size_t firstRing = queue.size();  // the platform array is the ring
        size_t mostQueued = 0;
        std::deque<std::string> model;
        size_t modelBytes = 0;
        const size_t sizes[] = {0, 1, 255, 256, 300, 7, 0, 1000, 0, 0, 0, 33, 1920, 2, 0, 0, 3};
        unsigned seed = 1;
        for (int round = 0; round < 400; ++round) {
            const size_t length =
                sizes[(round * 7 + round / 5) % (sizeof(sizes) / sizeof(sizes[0]))];
            const std::string bytes = patternBytes(length, seed++);
            const BlockQueue::Offer offer =
                queue.offer(bytes.data(), static_cast<uint32_t>(length));
            if (modelBytes + length <= 6000) {
                ASSERT_EQ(offer, BlockQueue::Offer::kQueued) << "round " << round;
                model.push_back(bytes);
                modelBytes += length;
            } else {
                ASSERT_NE(offer, BlockQueue::Offer::kQueued);
            }
            ASSERT_EQ(queue.count(), model.size());
            mostQueued = std::max(mostQueued, model.size());
            ASSERT_EQ(queue.bytes(), modelBytes);
            // Now and then the writer takes part of the queue.
            if (round % 97 == 96) {
                const size_t n = model.size() / 2 + (round % 2);
                for (size_t i = 0; i < n; ++i) modelBytes -= model[i].size();
                writeFront(queue, model, n);
            }
        }
        writeFront(queue, model, model.size());
        EXPECT_GT(mostQueued, std::max<size_t>(firstRing, 64)) << "the ring grew";
        EXPECT_EQ(queue.count(), 0u);
        EXPECT_EQ(queue.bytes(), 0u);
    }
}

}  // namespace
}  // namespace jovtest
