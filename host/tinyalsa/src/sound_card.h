// The simulated sound card behind the stand-in: its cards, controls, PCM
// device nodes, injected failures and the record of what was done to it. One
// process-wide instance; every access holds its lock.
#ifndef JOV_HOST_TINYALSA_SOUND_CARD_H
#define JOV_HOST_TINYALSA_SOUND_CARD_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tinyalsa_test.h"

namespace tinyalsa_sim {

// What a stand-in function answers when memory runs out inside it: the value
// tinyalsa's own gives when its allocation fails (null, or an error). The C
// functions never let std::bad_alloc out.
template <typename Result, typename Body>
Result unlessOutOfMemory(Result failure, Body body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return failure;
    }
}

struct Control {
    std::string name;
    std::vector<int> values;
    int min;
    int max;
};

struct Card {
    std::vector<Control> controls;  // only ever appended to (until reset)
};

struct Failure {
    tinyalsa_test::Op op;
    int remaining;  // < 0: until cleared
    int error;
    std::string control;
};

struct SoundCard {
    std::mutex lock;
    // Bumped by reset: handles made before it no longer reach any control and
    // are not counted as open.
    uint64_t generation = 0;
    std::map<unsigned, Card> cards;
    std::set<std::tuple<unsigned, unsigned, unsigned>> pcmNodes;  // card, device, direction
    std::vector<Failure> failures;
    std::vector<tinyalsa_test::Event> events;
    int openMixers = 0;
    int openPcms = 0;
    std::function<void()> returnHook;

    // Lock held. The errno value with which this call of `op` fails (and the
    // failure used up), or 0 when it goes through.
    int takeFailure(tinyalsa_test::Op op, const std::string& control = std::string());
    // Lock held. The control, or nullptr when the card or control is gone.
    Control* findControl(unsigned card, const std::string& name);
};

SoundCard& soundCard();

// Declared first in each tinyalsa function: runs the test's return hook as
// the function returns, once its lock guard has released the card.
struct ReturnHook {
    ReturnHook() = default;
    ~ReturnHook();
    ReturnHook(const ReturnHook&) = delete;
    ReturnHook& operator=(const ReturnHook&) = delete;
};

}  // namespace tinyalsa_sim

// Handle types of the tinyalsa API.
struct mixer_ctl {
    struct mixer* owner;
    std::string name;
};

struct mixer {
    unsigned card;
    uint64_t generation;
    std::vector<std::unique_ptr<mixer_ctl>> ctls;  // the controls present at open
};

// The stand-in's device parameters hold nothing but the node they were read
// from.
struct pcm_params {
    unsigned card;
    unsigned device;
    unsigned flags;
};

struct pcm {
    unsigned card;
    unsigned device;
    unsigned flags;
    uint64_t generation;
    bool ready;
    std::string error;
};

#endif  // JOV_HOST_TINYALSA_SOUND_CARD_H
