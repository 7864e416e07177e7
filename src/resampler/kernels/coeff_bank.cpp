#include "resampler/kernels/coeff_bank.h"

#include <stddef.h>

#include <atomic>

#include "jov_rate_convert.h"

namespace jov {
namespace resampler {
namespace {

// Room for 16 or more banks (most about 5,000 to 7,500 entries, those with
// reversed rows up to 16,384); pages of it that no bank uses stay untouched.
constexpr size_t kArenaEntries = 128 * 1024;
// Banks start on 32-byte boundaries.
constexpr size_t kBankAlign = 16;

alignas(64) int16_t gArena[kArenaEntries];
std::atomic<size_t> gArenaUsed{0};

enum SlotState : int { kEmpty = 0, kBuilding = 1, kReady = 2, kNoRoom = 3 };

struct Slot {
    std::atomic<int> state{kEmpty};
    CoeffBank bank{};
};
Slot gSlots[kMaxBankStep + 1];

// Claims n entries of the arena, or returns null when they do not fit; a
// failed claim takes nothing, so smaller banks may still fit later.
int16_t* claimArena(size_t n) {
    n = (n + kBankAlign - 1) & ~(kBankAlign - 1);
    size_t used = gArenaUsed.load(std::memory_order_relaxed);
    do {
        if (used + n > kArenaEntries) return nullptr;
    } while (!gArenaUsed.compare_exchange_weak(used, used + n, std::memory_order_relaxed));
    return gArena + used;
}

}  // namespace

void gatherCoeffRow(const int16_t* table, int32_t step, int32_t taps, int32_t width, int32_t offset,
                    int16_t* out) {
    const int16_t* h = table + offset;
    int32_t k = 0;
    for (; k < taps; ++k) out[k] = h[k * step];
    for (; k < width; ++k) out[k] = 0;
}

CoeffBank buildCoeffBank(int32_t step, int16_t* storage) {
    const int32_t taps = tapsForStep(step);
    const int32_t width = widthForTaps(taps);
    for (int32_t offset = 0; offset <= step; ++offset) {
        gatherCoeffRow(interp_filt, step, taps, width, offset, storage + offset * width);
    }
    const int16_t* reversed = nullptr;
    if (width == kReversedRowWidth) {
        int16_t* const out = storage + (step + 1) * width;
        for (int32_t i = 0; i < (step + 1) * width; ++i) {
            out[i] = storage[(i | (width - 1)) - (i & (width - 1))];
        }
        reversed = out;
    }
    return CoeffBank{step, taps, width, storage, reversed};
}

const CoeffBank* coeffBankFor(int32_t step) {
    if (step < kMinBankStep || step > kMaxBankStep) return nullptr;
    Slot& slot = gSlots[step];
    int state = slot.state.load(std::memory_order_acquire);
    if (state == kReady) return &slot.bank;
    if (state != kEmpty ||
        !slot.state.compare_exchange_strong(state, kBuilding, std::memory_order_acquire)) {
        return nullptr;
    }

    int16_t* rows = claimArena(static_cast<size_t>(bankEntries(step)));
    if (rows == nullptr) {
        slot.state.store(kNoRoom, std::memory_order_relaxed);
        return nullptr;
    }
    slot.bank = buildCoeffBank(step, rows);
    slot.state.store(kReady, std::memory_order_release);
    return &slot.bank;
}

void resetCoeffBanksForTest() {
    for (Slot& slot : gSlots) slot.state.store(kEmpty, std::memory_order_relaxed);
    gArenaUsed.store(0, std::memory_order_relaxed);
}

}  // namespace resampler
}  // namespace jov
