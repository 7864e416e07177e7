/*
 * Holds the counters and the last ramp step in statics of their own, so reading them needs no
 * helper instance and none of its locks.
 */
#include "speaker/speaker_counters.h"

#include <atomic>

namespace jov {
namespace speaker {
namespace {

CounterSet<SpeakerCount> gCounters;
std::atomic<int> gLastRampStep{0};

}  // namespace

const char* const kSpeakerCountNames[] = {
    "ramps started",  "ramps completed",   "ramps cancelled", "ramps cancelled by a far report",
    "sensor reports", "all-clear reports",
};
// Catches a missing or extra name at compile time, but not two names in the wrong order.
static_assert(sizeof(kSpeakerCountNames) / sizeof(kSpeakerCountNames[0]) ==
                  static_cast<size_t>(SpeakerCount::kCount),
              "one name per counter");

CounterSet<SpeakerCount>& speakerCounters() { return gCounters; }

void noteRampStep(int step) { gLastRampStep.store(step, std::memory_order_relaxed); }
int lastRampStep() { return gLastRampStep.load(std::memory_order_relaxed); }

}  // namespace speaker
}  // namespace jov
