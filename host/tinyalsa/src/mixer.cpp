// Mixer half of the stand-in: controls by name, integer values and arrays.
#include <tinyalsa/asoundlib.h>

#include <cerrno>
#include <cstring>

#include "sound_card.h"

using tinyalsa_sim::Control;
using tinyalsa_sim::soundCard;
using tinyalsa_test::Event;
using tinyalsa_test::EventKind;
using tinyalsa_test::Op;

namespace {

// Lock held. The control behind a handle, or nullptr once reset removed it.
Control* controlOf(const mixer_ctl* ctl) {
    tinyalsa_sim::SoundCard& sc = soundCard();
    // A handle remembers the generation its mixer was opened in. Once reset has bumped it, an old
    // handle stays cut off even if a card and control of the same names are added again, so a
    // write through it can't land on the new control.
    if (ctl->owner->generation != sc.generation) return nullptr;
    // Looked up by name on each call instead of keeping a pointer, because addControl may grow the
    // card's vector and move its controls.
    return sc.findControl(ctl->owner->card, ctl->name);
}

// Lock held. Appends a write event whatever its outcome; writesTo later picks out the entries with
// result 0.
void record(EventKind kind, const mixer_ctl* ctl, unsigned id, std::vector<int> values,
            int result) {
    Event e;
    e.kind = kind;
    e.card = ctl->owner->card;
    e.control = ctl->name;
    e.id = id;
    e.values = std::move(values);
    e.result = result;
    soundCard().events.push_back(std::move(e));
}

// Both ends are allowed: with a range of 0 to 10, 10 passes and 11 does not.
bool inRange(const Control& c, int value) { return value >= c.min && value <= c.max; }

}  // namespace

extern "C" {

struct mixer* mixer_open(unsigned int card) {
    return tinyalsa_sim::unlessOutOfMemory<struct mixer*>(
        nullptr, [&]() -> struct mixer* {
            // Locals are destroyed in reverse order, so the guard below unlocks before the hook
            // runs. The mutex is not recursive: a hook that called addControl with the lock still
            // held would deadlock.
            tinyalsa_sim::ReturnHook returnHook;
            tinyalsa_sim::SoundCard& sc = soundCard();
            std::lock_guard<std::mutex> lock(sc.lock);
            Event e;
            e.kind = EventKind::kMixerOpen;
            e.card = card;
            auto found = sc.cards.find(card);
            // The card is checked first, so opening an unknown card does not use up an injected
            // kMixerOpen failure.
            if (found == sc.cards.end() || sc.takeFailure(Op::kMixerOpen) != 0) {
                e.result = 0;
                sc.events.push_back(e);
                return nullptr;
            }
            // The mixer takes a snapshot of control names, while the values stay in the card. Each
            // handle is its own allocation, so pointers given out stay valid as the vector grows,
            // and the owner pointer survives the release below.
            auto m = std::make_unique<mixer>(mixer{card, sc.generation, {}});
            for (const Control& c : found->second.controls) {
                m->ctls.push_back(std::make_unique<mixer_ctl>(mixer_ctl{m.get(), c.name}));
            }
            e.result = 1;
            sc.events.push_back(e);
            // Counted after the last step that can run out of memory. If an earlier one throws,
            // the unique_ptr frees the mixer and the count is still right.
            ++sc.openMixers;
            return m.release();
        });
}

void mixer_close(struct mixer* mixer) {
    tinyalsa_sim::ReturnHook returnHook;
    if (mixer == nullptr) return;
    tinyalsa_sim::SoundCard& sc = soundCard();
    {
        std::lock_guard<std::mutex> lock(sc.lock);
        // reset has already zeroed the count for older mixers; subtracting one of those here would
        // take it to -1.
        if (mixer->generation == sc.generation) --sc.openMixers;
        Event e;
        e.kind = EventKind::kMixerClose;
        e.card = mixer->card;
        // Out of memory the close goes unrecorded, but it closes.
        tinyalsa_sim::unlessOutOfMemory(0, [&] {
            sc.events.push_back(e);
            return 0;
        });
    }
    delete mixer;
}

struct mixer_ctl* mixer_get_ctl_by_name(struct mixer* mixer, const char* name) {
    return tinyalsa_sim::unlessOutOfMemory<struct mixer_ctl*>(
        nullptr, [&]() -> struct mixer_ctl* {
            tinyalsa_sim::ReturnHook returnHook;
            if (mixer == nullptr || name == nullptr) return nullptr;
            tinyalsa_sim::SoundCard& sc = soundCard();
            std::lock_guard<std::mutex> lock(sc.lock);
            // Taken before the search, so the failure is used up even if the mixer has no control
            // of that name.
            if (sc.takeFailure(Op::kGetCtlByName, name) != 0) return nullptr;
            // Searches the snapshot, not the card. A control added after mixer_open is not found,
            // and after a reset the handle still comes back, but reading or writing through it
            // gives -ENODEV.
            for (const auto& ctl : mixer->ctls) {
                if (ctl->name == name) return ctl.get();
            }
            return nullptr;
        });
}

int mixer_ctl_get_value(const struct mixer_ctl* ctl, unsigned int id) {
    return tinyalsa_sim::unlessOutOfMemory<int>(-ENOMEM, [&]() -> int {
        tinyalsa_sim::ReturnHook returnHook;
        if (ctl == nullptr) return -EINVAL;
        tinyalsa_sim::SoundCard& sc = soundCard();
        std::lock_guard<std::mutex> lock(sc.lock);
        const Control* c = controlOf(ctl);
        if (c == nullptr) return -ENODEV;
        if (id >= c->values.size()) return -EINVAL;
        // Comes after the handle and index checks, so a call with a bad id leaves the injected
        // failure for the next valid one.
        if (const int error = sc.takeFailure(Op::kGetValue, ctl->name)) return -error;
        return c->values[id];
    });
}

int mixer_ctl_set_value(struct mixer_ctl* ctl, unsigned int id, int value) {
    return tinyalsa_sim::unlessOutOfMemory<int>(-ENOMEM, [&]() -> int {
        tinyalsa_sim::ReturnHook returnHook;
        if (ctl == nullptr) return -EINVAL;
        tinyalsa_sim::SoundCard& sc = soundCard();
        std::lock_guard<std::mutex> lock(sc.lock);
        Control* c = controlOf(ctl);
        int result = 0;
        // The order decides which error wins. On a control of 2 values ranged 0 to 10, id 2 or
        // value 11 gives -EINVAL and an injected failure waits for a later call.
        if (c == nullptr) {
            result = -ENODEV;
        } else if (id >= c->values.size() || !inRange(*c, value)) {
            result = -EINVAL;
        } else if (const int error = sc.takeFailure(Op::kSetValue, ctl->name)) {
            result = -error;
        } else {
            c->values[id] = value;
        }
        record(EventKind::kSetValue, ctl, id, {value}, result);
        return result;
    });
}

int mixer_ctl_set_array(struct mixer_ctl* ctl, const void* array, size_t count) {
    return tinyalsa_sim::unlessOutOfMemory<int>(-ENOMEM, [&]() -> int {
        tinyalsa_sim::ReturnHook returnHook;
        if (ctl == nullptr || array == nullptr) return -EINVAL;
        // The whole array is copied before the count is checked against the control, so the
        // caller's array must really hold `count` ints.
        std::vector<int> given(count);
        if (count > 0) std::memcpy(given.data(), array, count * sizeof(int));
        tinyalsa_sim::SoundCard& sc = soundCard();
        std::lock_guard<std::mutex> lock(sc.lock);
        Control* c = controlOf(ctl);
        int result = 0;
        if (c == nullptr) {
            result = -ENODEV;
        } else if (count == 0 || count > c->values.size()) {
            result = -EINVAL;
        } else {
            // Every value is checked before one is stored, so there is no partial write: with a
            // range of 0 to 10, {3, 11} gives -EINVAL and the 3 is not stored either.
            for (int v : given) {
                if (!inRange(*c, v)) result = -EINVAL;
            }
            if (result == 0) {
                if (const int error = sc.takeFailure(Op::kSetArray, ctl->name)) result = -error;
            }
            // A shorter array changes just the leading values: writing {7} over {1, 2} leaves {7,
            // 2}.
            if (result == 0) std::copy(given.begin(), given.end(), c->values.begin());
        }
        // Moves the array into the event, so this has to follow the copy above.
        record(EventKind::kSetArray, ctl, 0, std::move(given), result);
        return result;
    });
}

}  // extern "C"
