// A fixed set of event counters, cheap enough for the audio path: each count
// is one relaxed atomic addition, with no lock and no allocation. The values
// are 64 bits wide (sample counts pass 2^32 within a day of stereo audio);
// every target the library builds for adds them without a lock. Internal.
#ifndef JOV_COMMON_COUNTER_SET_H
#define JOV_COMMON_COUNTER_SET_H

#include <stddef.h>
#include <stdint.h>

#include <atomic>

namespace jov {

static_assert(std::atomic<uint64_t>::is_always_lock_free,
              "counters must add without a lock on the audio path");

// `Index` is an enumeration whose last enumerator is kCount.
template <typename Index>
class CounterSet {
public:
    static constexpr size_t kSize = static_cast<size_t>(Index::kCount);

    constexpr CounterSet() = default;

    void add(Index which, uint64_t amount = 1) {
        mValues[static_cast<size_t>(which)].fetch_add(amount, std::memory_order_relaxed);
    }
    uint64_t get(Index which) const {
        return mValues[static_cast<size_t>(which)].load(std::memory_order_relaxed);
    }
    uint64_t at(size_t index) const { return mValues[index].load(std::memory_order_relaxed); }
    void reset() {
        for (std::atomic<uint64_t>& value : mValues) value.store(0, std::memory_order_relaxed);
    }

private:
    std::atomic<uint64_t> mValues[kSize] = {};
};

}  // namespace jov

#endif  // JOV_COMMON_COUNTER_SET_H
