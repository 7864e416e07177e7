// The test API: defines the simulated card and reads back its record.
#include "sound_card.h"
#include "tinyalsa_test.h"

namespace tinyalsa_test {

using tinyalsa_sim::soundCard;

void reset() {
    tinyalsa_sim::SoundCard& sc = soundCard();
    std::lock_guard<std::mutex> lock(sc.lock);
    // Handles opened earlier keep the old number. That is how controlOf turns them away and how
    // the close functions know not to lower the counters zeroed below.
    ++sc.generation;
    sc.cards.clear();
    sc.pcmNodes.clear();
    sc.failures.clear();
    sc.events.clear();
    sc.openMixers = 0;
    sc.openPcms = 0;
    sc.returnHook = nullptr;
}

void setReturnHook(std::function<void()> hook) {
    tinyalsa_sim::SoundCard& sc = soundCard();
    std::lock_guard<std::mutex> lock(sc.lock);
    sc.returnHook = std::move(hook);
}

void addCard(unsigned card) {
    tinyalsa_sim::SoundCard& sc = soundCard();
    std::lock_guard<std::mutex> lock(sc.lock);
    // Creates an empty card if there is none; a card already present keeps its controls.
    sc.cards[card];
}

void addControl(unsigned card, const std::string& name, unsigned count, int min, int max,
                int initial) {
    tinyalsa_sim::SoundCard& sc = soundCard();
    std::lock_guard<std::mutex> lock(sc.lock);
    // Adding a control again replaces its values and range in place, so names stay unique within a
    // card and mixers already open reach the new definition.
    if (tinyalsa_sim::Control* existing = sc.findControl(card, name)) {
        *existing = {name, std::vector<int>(count, initial), min, max};
        return;
    }
    // Creates the card too if it was not added before. Mixers already open don't list the new
    // control.
    sc.cards[card].controls.push_back({name, std::vector<int>(count, initial), min, max});
}

void setControlValue(unsigned card, const std::string& name, unsigned id, int value) {
    tinyalsa_sim::SoundCard& sc = soundCard();
    std::lock_guard<std::mutex> lock(sc.lock);
    tinyalsa_sim::Control* c = sc.findControl(card, name);
    // The range is not checked, so a test can put in a value that mixer_ctl_set_value would
    // refuse. An unknown control or index is ignored.
    if (c != nullptr && id < c->values.size()) c->values[id] = value;
}

std::vector<int> controlValues(unsigned card, const std::string& name) {
    tinyalsa_sim::SoundCard& sc = soundCard();
    std::lock_guard<std::mutex> lock(sc.lock);
    const tinyalsa_sim::Control* c = sc.findControl(card, name);
    return c != nullptr ? c->values : std::vector<int>();
}

void addPcm(unsigned card, unsigned device, unsigned direction) {
    tinyalsa_sim::SoundCard& sc = soundCard();
    std::lock_guard<std::mutex> lock(sc.lock);
    // The direction is reduced to the same two values as in directionOf, or the lookup in pcm_open
    // would miss the node. Adding a node twice changes nothing.
    sc.pcmNodes.insert({card, device, (direction & PCM_IN) != 0 ? PCM_IN : PCM_OUT});
}

void failOperation(Op op, int times, int error, const std::string& control) {
    // takeFailure skips entries with nothing remaining, so a zero count would just sit in the
    // list.
    if (times == 0) return;
    tinyalsa_sim::SoundCard& sc = soundCard();
    std::lock_guard<std::mutex> lock(sc.lock);
    // Entries queue up instead of replacing each other: one EIO followed by one EBUSY for the same
    // operation fails the first call with EIO and the second with EBUSY.
    sc.failures.push_back({op, times < 0 ? -1 : times, error, control});
}

void clearFailures() {
    tinyalsa_sim::SoundCard& sc = soundCard();
    std::lock_guard<std::mutex> lock(sc.lock);
    sc.failures.clear();
}

std::vector<Event> events() {
    tinyalsa_sim::SoundCard& sc = soundCard();
    std::lock_guard<std::mutex> lock(sc.lock);
    // Returns a copy, which later calls don't change.
    return sc.events;
}

void clearEvents() {
    tinyalsa_sim::SoundCard& sc = soundCard();
    std::lock_guard<std::mutex> lock(sc.lock);
    sc.events.clear();
}

std::vector<std::vector<int>> writesTo(unsigned card, const std::string& control) {
    tinyalsa_sim::SoundCard& sc = soundCard();
    std::lock_guard<std::mutex> lock(sc.lock);
    std::vector<std::vector<int>> writes;
    for (const Event& e : sc.events) {
        const bool isWrite = e.kind == EventKind::kSetValue || e.kind == EventKind::kSetArray;
        // Refused writes are left out. On a two-value control ranged 0 to 10, setting 3, then 11,
        // then the array {4, 5} gives {{3}, {4, 5}}.
        if (isWrite && e.card == card && e.control == control && e.result == 0) {
            writes.push_back(e.values);
        }
    }
    return writes;
}

int openMixerCount() {
    tinyalsa_sim::SoundCard& sc = soundCard();
    std::lock_guard<std::mutex> lock(sc.lock);
    return sc.openMixers;
}

int openPcmCount() {
    tinyalsa_sim::SoundCard& sc = soundCard();
    std::lock_guard<std::mutex> lock(sc.lock);
    // Includes streams that failed to become ready, until they are closed.
    return sc.openPcms;
}

}  // namespace tinyalsa_test
