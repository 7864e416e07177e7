/*
 * Reads system time or a stored test time, as a shared flag tells.
 */
#include "logpoint/log_point_clock.h"

#include <atomic>

namespace jov {
namespace {
std::atomic<bool> gFixed{false};
std::atomic<time_t> gFixedTime{0};
}  // namespace

time_t logPointNow() {
    return gFixed.load(std::memory_order_acquire) ? gFixedTime.load(std::memory_order_relaxed)
                                                  : time(nullptr);
}

void fixLogPointClockForTest(const time_t* fixed) {
    if (fixed != nullptr) gFixedTime.store(*fixed, std::memory_order_relaxed);
    // Stored last: a reader that sees the flag also sees the time.
    gFixed.store(fixed != nullptr, std::memory_order_release);
}

}  // namespace jov
