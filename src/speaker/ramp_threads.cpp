#include "speaker/ramp_threads.h"

#include <pthread.h>

#include <atomic>
#include <new>

#include "common/scoped_lock.h"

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
    jov_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    // Signalled whenever a thread ends. No deadline: a waiter waits for the
    // threads themselves, each of which ends within one ramp step.
    pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
    Entry* live JOV_GUARDED_BY(lock) = nullptr;

    Entry* find(const void* owner) const JOV_REQUIRES(lock) {
        for (Entry* e = live; e != nullptr; e = e->next) {
            if (e->owner == owner) return e;
        }
        return nullptr;
    }
    void remove(const Entry* gone) JOV_REQUIRES(lock) {
        for (Entry** link = &live; *link != nullptr; link = &(*link)->next) {
            if (*link == gone) {
                *link = gone->next;
                delete gone;
                return;
            }
        }
    }
};

// Starts still to fail, set by a test. An atomic, not the registry's lock:
// the shipped library reads it at every ramp start.
std::atomic<int> gFailingStarts{0};

Registry& registry() {
    // Never destroyed: detached threads may still end during process exit.
    // Built in static storage, so that no allocation can fail here.
    alignas(Registry) static unsigned char storage[sizeof(Registry)];
    static Registry* const r = new (storage) Registry;
    return *r;
}

}  // namespace

bool rampThreadStarting(const void* owner) {
    Registry& r = registry();
    ScopedLock lock(&r.lock);
    Entry* e = r.find(owner);
    if (e == nullptr) {
        e = new (std::nothrow) Entry{owner, 0, r.live};
        if (e == nullptr) return false;
        r.live = e;
    }
    ++e->count;
    return true;
}

void rampThreadEnded(const void* owner) {
    Registry& r = registry();
    ScopedLock lock(&r.lock);
    Entry* e = r.find(owner);
    if (e != nullptr && --e->count <= 0) r.remove(e);
    pthread_cond_broadcast(&r.changed);
}

void waitForRampThreads(const void* owner) {
    Registry& r = registry();
    ScopedLock lock(&r.lock);
    while (r.find(owner) != nullptr) pthread_cond_wait(&r.changed, &r.lock);
}

int liveRampThreads(const void* owner) {
    Registry& r = registry();
    ScopedLock lock(&r.lock);
    const Entry* e = r.find(owner);
    return e != nullptr ? e->count : 0;
}

bool rampThreadStartMustFail() {
    int left = gFailingStarts.load(std::memory_order_relaxed);
    while (left > 0) {
        if (gFailingStarts.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
            return true;
        }
    }
    return false;
}

void failRampThreadStartsForTest(int count) {
    gFailingStarts.store(count, std::memory_order_relaxed);
}

}  // namespace speaker
}  // namespace jov
