#include "speaker/ramp_threads.h"

#include <condition_variable>
#include <mutex>

namespace jov {
namespace speaker {
namespace {

// Owners with live threads, a short list (one helper in the shipped library).
// A plain list: library-wide standard containers would add exported template
// instances to the shared object.
struct Entry {
    const void* owner;
    int count;
    Entry* next;
};

struct Registry {
    std::mutex lock;
    std::condition_variable changed;
    Entry* live = nullptr;
    int failingStarts = 0;

    // Lock held.
    Entry* find(const void* owner) const {
        for (Entry* e = live; e != nullptr; e = e->next) {
            if (e->owner == owner) return e;
        }
        return nullptr;
    }
    void remove(const Entry* gone) {
        for (Entry** link = &live; *link != nullptr; link = &(*link)->next) {
            if (*link == gone) {
                *link = gone->next;
                delete gone;
                return;
            }
        }
    }
};

Registry& registry() {
    // Never destroyed: detached threads may still end during process exit.
    static Registry* r = new Registry;
    return *r;
}

}  // namespace

void rampThreadStarting(const void* owner) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    Entry* e = r.find(owner);
    if (e == nullptr) {
        r.live = new Entry{owner, 0, r.live};
        e = r.live;
    }
    ++e->count;
}

void rampThreadEnded(const void* owner) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    Entry* e = r.find(owner);
    if (e != nullptr && --e->count <= 0) r.remove(e);
    r.changed.notify_all();
}

void waitForRampThreads(const void* owner) {
    Registry& r = registry();
    std::unique_lock<std::mutex> lock(r.lock);
    r.changed.wait(lock, [&r, owner] { return r.find(owner) == nullptr; });
}

int liveRampThreads(const void* owner) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    const Entry* e = r.find(owner);
    return e != nullptr ? e->count : 0;
}

bool rampThreadStartMustFail() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    if (r.failingStarts <= 0) return false;
    --r.failingStarts;
    return true;
}

void failRampThreadStartsForTest(int count) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.lock);
    r.failingStarts = count;
}

}  // namespace speaker
}  // namespace jov
