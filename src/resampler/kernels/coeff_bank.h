// Coefficient banks: interp_filt rearranged per filter step so that the taps of
// one output lie contiguous, which is what lets a vector kernel load them.
//
// The taps of an output start at a table offset r (0 <= r <= s for step s):
// (s * a) >> 9 for a 9-bit phase a, or s itself at phase 0, and take
// h[r + k * s] for k = 0 .. T-1. Row r of the bank for step s holds exactly
// these T values followed by zeros up to the row width, a multiple of 8; the
// s + 1 rows together are the table read once, transposed.
//
// Banks of width 16 (steps 302 and up: 9 to 16 taps) also hold every row
// reversed, so that the backward taps of an output meet its history samples in
// the order they lie in memory.
//
// Banks live in a bounded static arena and are built on first request, without
// locks: the first caller builds, concurrent callers get no bank meanwhile (and
// use the gather path), and once the arena is full further steps get none.
#ifndef JOV_RESAMPLER_KERNELS_COEFF_BANK_H
#define JOV_RESAMPLER_KERNELS_COEFF_BANK_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "resampler/engine_formats.h"

namespace jov {
namespace resampler {

// Row width for T taps: T rounded up to a multiple of 8.
constexpr int32_t widthForTaps(int32_t taps) { return (taps + 7) & ~7; }

// Filter steps that kernels with banks serve, from the least a frame of 128
// allows; others take the portable kernel.
constexpr int32_t kMinBankStep = minFilterStep(128);
constexpr int32_t kMaxBankStep = 511;
// Widest row, that of the least step.
constexpr int32_t kMaxTapWidth = widthForTaps(tapsForStep(kMinBankStep));

struct CoeffBank {
    int32_t step;         // s
    int32_t taps;         // T = tapsForStep(s)
    int32_t width;        // T rounded up to a multiple of 8
    const int16_t* rows;  // (s + 1) rows of width entries
    // Width 16 only, else null: (s + 1) rows, reversed[16 r + j] = rows[16 r + 15 - j].
    const int16_t* reversed;

    const int16_t* row(int32_t offset) const { return rows + offset * width; }
};

// Row width of the banks that carry reversed rows.
constexpr int32_t kReversedRowWidth = 16;

// Entries a bank of step s needs: (s + 1) rows of its width, twice for the
// banks with reversed rows.
inline int32_t bankEntries(int32_t step) {
    const int32_t width = widthForTaps(tapsForStep(step));
    return (step + 1) * width * (width == kReversedRowWidth ? 2 : 1);
}

// Builds the bank of a step in [kMinBankStep, kMaxBankStep] into `storage`
// (bankEntries(step) entries), which the returned bank refers to.
CoeffBank buildCoeffBank(int32_t step, int16_t* storage);

// A bank of its own storage, built at once: for the tests, the bring-up
// check and the benchmarks, which need a bank whatever the shared arena holds.
class OwnedCoeffBank {
public:
    explicit OwnedCoeffBank(int32_t step, int16_t fill = 0)
        : storage_(static_cast<size_t>(bankEntries(step)), fill),
          bank_(buildCoeffBank(step, storage_.data())) {}
    OwnedCoeffBank(const OwnedCoeffBank&) = delete;
    OwnedCoeffBank& operator=(const OwnedCoeffBank&) = delete;

    const CoeffBank& bank() const { return bank_; }
    const std::vector<int16_t>& storage() const { return storage_; }

private:
    std::vector<int16_t> storage_;
    CoeffBank bank_;
};

// The shared bank of a step in [kMinBankStep, kMaxBankStep], or null when there is
// none (step out of range, bank being built by another thread, arena full).
// Never blocks and never allocates.
const CoeffBank* coeffBankFor(int32_t step);

// Test seam: forgets every shared bank and empties the arena. Only while no
// kernel runs and no bank pointer is held.
void resetCoeffBanksForTest();

// Fills out[0 .. width) with the row of table offset r for step s, read from
// `table` (interp_filt for every bank): the gather path of a step without one.
void gatherCoeffRow(const int16_t* table, int32_t step, int32_t taps, int32_t width, int32_t offset,
                    int16_t* out);

}  // namespace resampler
}  // namespace jov

#endif  // JOV_RESAMPLER_KERNELS_COEFF_BANK_H
