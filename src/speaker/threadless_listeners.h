// Listeners enabled without a thread. When a listener's thread can't be run,
// enabling still succeeds, but no thread holds the listener: it is kept alive
// here, by a strong reference beside the object (the exported class's layout
// has no room for one), until disableSensor() takes the reference back and so
// disposes of the listener. Internal.
#ifndef JOV_SPEAKER_THREADLESS_LISTENERS_H
#define JOV_SPEAKER_THREADLESS_LISTENERS_H

#include <stdint.h>  // utils/StrongPointer.h uses uintptr_t without it
#include <utils/StrongPointer.h>

class JshSensorListener;

namespace jov {
namespace speaker {

// Holds `listener` until takeThreadless() hands it back. Out of memory, it
// holds it for good: a listener kept forever is better than one freed while
// its owner still points to it.
void keepThreadless(const android::sp<JshSensorListener>& listener);

// The reference kept for `listener`, no longer kept; null when none was.
android::sp<JshSensorListener> takeThreadless(const JshSensorListener* listener);

}  // namespace speaker
}  // namespace jov

#endif  // JOV_SPEAKER_THREADLESS_LISTENERS_H
