/*
 * Shortens timed waits by a process-wide divisor.
 */
#include "common/pacing.h"

#include <atomic>

namespace jov {
namespace {
std::atomic<int> gPaceDivisor{1};
}  // namespace

int pacedMs(int realMs) {
    const int divisor = gPaceDivisor.load(std::memory_order_relaxed);
    if (realMs <= 0 || divisor <= 1) return realMs;
    // With divisor 100, 250 ms becomes 2; 50 ms would give 0 and becomes 1.
    const int paced = realMs / divisor;
    return paced > 0 ? paced : 1;
}

void setPaceDivisorForTest(int divisor) {
    gPaceDivisor.store(divisor < 1 ? 1 : divisor, std::memory_order_relaxed);
}

}  // namespace jov
