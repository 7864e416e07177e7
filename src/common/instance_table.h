// Counters of each live instance of a class whose exported layout has no room
// for them (AudioFifo, LogPoint), kept beside the objects in a fixed table
// keyed by the object's address.
//
// The audio path finds an instance's counters without a lock and without
// allocation: a probe of the table from the slot the address hashes to, one
// relaxed load per slot, nearly always one. Construction claims a slot with a
// compare-and-swap (no lock, no allocation, as the constructors promise);
// when every slot is taken the instance goes uncounted and is only tallied.
//
// A dump walks the live instances under the table's walk lock, taken only
// with a try-lock. Destruction releases the slot under that lock, so an
// instance the walk holds stays alive until the walk lets go; the walk only
// copies a few fields, so the wait is short and never for an audio thread.
// Internal.
#ifndef JOV_COMMON_INSTANCE_TABLE_H
#define JOV_COMMON_INSTANCE_TABLE_H

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "common/counter_set.h"
#include "common/scoped_lock.h"
#include "jov_thread_annotations.h"

namespace jov {

template <typename Index, size_t kSlotCount>
class InstanceTable {
public:
    using Counters = CounterSet<Index>;
    static constexpr size_t kSlots = kSlotCount;

    constexpr InstanceTable() = default;
    InstanceTable(const InstanceTable&) = delete;
    InstanceTable& operator=(const InstanceTable&) = delete;

    // Gives `owner` a slot with zeroed counters. Lock-free, no allocation.
    void add(const void* owner) {
        const size_t start = home(owner);
        for (size_t i = 0; i < kSlots; ++i) {
            Slot& slot = mSlots[(start + i) % kSlots];
            const void* expected = nullptr;
            if (slot.owner.compare_exchange_strong(expected, claiming(),
                                                   std::memory_order_acquire)) {
                slot.counters.reset();
                slot.owner.store(owner, std::memory_order_release);
                return;
            }
        }
        mUncounted.fetch_add(1, std::memory_order_relaxed);
    }

    // Releases the slot of `owner`, waiting for a walk under way to end.
    void remove(const void* owner) JOV_EXCLUDES(mWalkLock) {
        ScopedLock held(&mWalkLock);
        Slot* slot = slotOf(owner);
        if (slot != nullptr) {
            slot->owner.store(nullptr, std::memory_order_release);
        } else {
            mUncounted.fetch_sub(1, std::memory_order_relaxed);
        }
    }

    // The counters of `owner`, or null when it went uncounted. Lock-free, no
    // allocation: the audio path's call.
    Counters* find(const void* owner) {
        Slot* slot = slotOf(owner);
        return slot != nullptr ? &slot->counters : nullptr;
    }

    // Counts `amount` of `which` for `owner`, unless it went uncounted.
    // Lock-free, no allocation.
    void count(const void* owner, Index which, uint64_t amount = 1) {
        Counters* counters = find(owner);
        if (counters != nullptr) counters->add(which, amount);
    }

    // Instances alive but uncounted because the table was full.
    uint32_t uncounted() const { return mUncounted.load(std::memory_order_relaxed); }

    // Calls visit(owner, counters) for every live instance with the walk lock
    // held; false, without a call, when another walk or a destruction holds
    // it.
    template <typename Visit>
    bool tryWalk(Visit visit) JOV_EXCLUDES(mWalkLock) {
        if (pthread_mutex_trylock(&mWalkLock) != 0) return false;
        for (Slot& slot : mSlots) {
            const void* owner = slot.owner.load(std::memory_order_acquire);
            if (owner != nullptr && owner != claiming()) visit(owner, slot.counters);
        }
        pthread_mutex_unlock(&mWalkLock);
        return true;
    }

    // The walk lock, for a test that holds it to see a dump give up.
    jov_mutex_t* walkLockForTest() JOV_RETURN_CAPABILITY(mWalkLock) { return &mWalkLock; }

private:
    struct Slot {
        std::atomic<const void*> owner{nullptr};
        Counters counters;
    };

    // Marks a slot whose counters are being zeroed: no owner matches it.
    static const void* claiming() {
        static const char marker = 0;
        return &marker;
    }

    static size_t home(const void* owner) {
        // Objects are at least 8-byte aligned; the multiplier spreads the rest.
        const uintptr_t bits = reinterpret_cast<uintptr_t>(owner) >> 3;
        return static_cast<size_t>((bits * 2654435761u) % kSlots);
    }

    Slot* slotOf(const void* owner) {
        const size_t start = home(owner);
        for (size_t i = 0; i < kSlots; ++i) {
            Slot& slot = mSlots[(start + i) % kSlots];
            // Relaxed: the owner's own slot was published before any thread
            // could call with its address.
            if (slot.owner.load(std::memory_order_relaxed) == owner) return &slot;
        }
        return nullptr;
    }

    Slot mSlots[kSlots];
    std::atomic<uint32_t> mUncounted{0};
    jov_mutex_t mWalkLock = PTHREAD_MUTEX_INITIALIZER;
};

}  // namespace jov

#endif  // JOV_COMMON_INSTANCE_TABLE_H
