// The library's one way to hold a pthread mutex: for the whole of a scope,
// released on every exit. Condition waits take the raw mutex (`&mutex`) inside
// such a scope; the analysis sees the lock as held throughout, which is what
// the waiting code relies on.
#ifndef JOV_COMMON_SCOPED_LOCK_H
#define JOV_COMMON_SCOPED_LOCK_H

#include <pthread.h>

#include "jov_thread_annotations.h"

namespace jov {

class JOV_SCOPED_CAPABILITY ScopedLock {
public:
    explicit ScopedLock(jov_mutex_t* mutex) JOV_ACQUIRE(*mutex) : mMutex(mutex) {
        pthread_mutex_lock(mMutex);
    }
    ~ScopedLock() JOV_RELEASE() { pthread_mutex_unlock(mMutex); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    jov_mutex_t* const mMutex;
};

}  // namespace jov

#endif  // JOV_COMMON_SCOPED_LOCK_H
