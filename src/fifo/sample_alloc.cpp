/*
 * Hands out sample buffers from malloc, but first uses up one injected failure if a test has left
 * some in the shared atomic counter.
 */
#include "fifo/sample_alloc.h"

#include <stdint.h>
#include <stdlib.h>

#include <atomic>

namespace jov {
namespace {
std::atomic<int> gFailuresLeft{0};

bool takeInjectedFailure() {
    int left = gFailuresLeft.load(std::memory_order_relaxed);
    while (left > 0) {
        // A failed exchange reloads `left`, so the loop tests the current count again and
        // concurrent callers can't take it below 0.
        if (gFailuresLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
            return true;
        }
    }
    return false;
}
}  // namespace

short* allocSamples(size_t count) {
    if (takeInjectedFailure()) return nullptr;
    if (count == 0 || count > SIZE_MAX / sizeof(short)) return nullptr;
    return static_cast<short*>(malloc(count * sizeof(short)));
}

void freeSamples(short* samples) { free(samples); }

void failSampleAllocationsForTest(int count) {
    gFailuresLeft.store(count < 0 ? 0 : count, std::memory_order_relaxed);
}

}  // namespace jov
