/*
 * Holds the single simulated card that the mixer, PCM and test calls share, with failure matching,
 * control lookup and the return hook.
 */
#include "sound_card.h"

namespace tinyalsa_sim {

SoundCard& soundCard() {
    static SoundCard card;
    return card;
}

int SoundCard::takeFailure(tinyalsa_test::Op op, const std::string& control) {
    // The oldest matching entry wins.
    for (auto it = failures.begin(); it != failures.end(); ++it) {
        if (it->op != op || it->remaining == 0) continue;
        if (!it->control.empty() && it->control != control) continue;
        const int error = it->error;
        // A count of 2 fails two calls and is then erased; a negative count is not lowered.
        if (it->remaining > 0 && --it->remaining == 0) failures.erase(it);
        return error;
    }
    return 0;
}

ReturnHook::~ReturnHook() {
    thread_local bool inHook = false;
    if (inHook) return;
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(soundCard().lock);
        // Copied so that it runs unlocked and may even replace itself.
        hook = soundCard().returnHook;
    }
    if (!hook) return;
    inHook = true;
    hook();
    inHook = false;
}

Control* SoundCard::findControl(unsigned card, const std::string& name) {
    auto c = cards.find(card);
    if (c == cards.end()) return nullptr;
    for (Control& control : c->second.controls) {
        if (control.name == name) return &control;
    }
    return nullptr;
}

}  // namespace tinyalsa_sim
