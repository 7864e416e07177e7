#include "fifo/refusal_log.h"

#include <pthread.h>
#include <utils/SortedVector.h>

#include <new>

#include "common/scoped_lock.h"
#include "jov_thread_annotations.h"

namespace jov {
namespace fifo {
namespace {

jov_mutex_t gLock = PTHREAD_MUTEX_INITIALIZER;
// Made on the first refusal and never destroyed, so that a FIFO destroyed
// during static destruction still finds it.
android::SortedVector<const void*>* gLogged JOV_GUARDED_BY(gLock) = nullptr;

}  // namespace

bool firstRefusal(const void* fifo) {
    jov::ScopedLock held(&gLock);
    if (gLogged == nullptr) gLogged = new (std::nothrow) android::SortedVector<const void*>();
    if (gLogged == nullptr) return true;
    if (gLogged->indexOf(fifo) >= 0) return false;
    gLogged->add(fifo);
    return true;
}

void forgetRefusal(const void* fifo) {
    jov::ScopedLock held(&gLock);
    if (gLogged == nullptr) return;
    gLogged->remove(fifo);
    // The platform array reports a removal that couldn't reallocate only by
    // keeping the entry; the table is then forgotten whole (without
    // allocating), so that no refusal goes unlogged: every FIFO logs its
    // refusal once more.
    if (gLogged->indexOf(fifo) >= 0) *gLogged = android::SortedVector<const void*>();
}

}  // namespace fifo
}  // namespace jov
