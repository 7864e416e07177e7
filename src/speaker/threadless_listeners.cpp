/*
 * Keeps strong references in a linked list under one lock: keepThreadless() pushes a node at the
 * head, and takeThreadless() unlinks the match and hands its reference to the caller.
 */
#include "speaker/threadless_listeners.h"

#include <new>

#include "common/scoped_lock.h"
#include "jov_sensor_listener.h"

namespace jov {
namespace speaker {
namespace {

// A short list: a listener stays on it only while its owner has it enabled.
struct Kept {
    android::sp<JshSensorListener> listener;
    Kept* next;
};

jov_mutex_t gKeptLock = PTHREAD_MUTEX_INITIALIZER;
Kept* gKept JOV_GUARDED_BY(gKeptLock) = nullptr;

}  // namespace

void keepThreadless(const android::sp<JshSensorListener>& listener) {
    Kept* const kept = new (std::nothrow) Kept{listener, nullptr};
    if (kept == nullptr) {
        // With no node to list, a bare strong count holds the listener, so a later
        // takeThreadless() finds no entry for it.
        listener->incStrong(&gKept);  // never released
        return;
    }
    ScopedLock lock(&gKeptLock);
    kept->next = gKept;
    gKept = kept;
}

android::sp<JshSensorListener> takeThreadless(const JshSensorListener* listener) {
    android::sp<JshSensorListener> taken;
    Kept* found = nullptr;
    {
        ScopedLock lock(&gKeptLock);
        for (Kept** link = &gKept; *link != nullptr; link = &(*link)->next) {
            if ((*link)->listener.get() == listener) {
                found = *link;
                *link = found->next;
                break;
            }
        }
    }
    if (found != nullptr) {
        // Copied before the delete, so the listener's count can't reach zero along with the node.
        taken = found->listener;
        delete found;
    }
    return taken;
}

}  // namespace speaker
}  // namespace jov
