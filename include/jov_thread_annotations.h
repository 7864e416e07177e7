// Lock annotations for clang's -Wthread-safety analysis. They compile to
// nothing elsewhere; they change no type, layout or symbol.
//
// jov_mutex_t is pthread_mutex_t itself (a typedef, the same type to C and
// C++) marked as a capability, so that fields and functions can name the
// mutex that guards them. Lock it with jov::ScopedLock inside the library.
#ifndef JOV_THREAD_ANNOTATIONS_H
#define JOV_THREAD_ANNOTATIONS_H

#include <pthread.h>

#if defined(__clang__)
#define JOV_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define JOV_THREAD_ANNOTATION(x)
#endif

#define JOV_CAPABILITY(name) JOV_THREAD_ANNOTATION(capability(name))
#define JOV_SCOPED_CAPABILITY JOV_THREAD_ANNOTATION(scoped_lockable)
#define JOV_GUARDED_BY(m) JOV_THREAD_ANNOTATION(guarded_by(m))
#define JOV_PT_GUARDED_BY(m) JOV_THREAD_ANNOTATION(pt_guarded_by(m))
#define JOV_REQUIRES(...) JOV_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define JOV_EXCLUDES(...) JOV_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define JOV_ACQUIRE(...) JOV_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define JOV_RELEASE(...) JOV_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define JOV_TRY_ACQUIRE(...) JOV_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define JOV_RETURN_CAPABILITY(x) JOV_THREAD_ANNOTATION(lock_returned(x))
#define JOV_NO_THREAD_SAFETY_ANALYSIS JOV_THREAD_ANNOTATION(no_thread_safety_analysis)

typedef pthread_mutex_t JOV_CAPABILITY("mutex") jov_mutex_t;

#endif  // JOV_THREAD_ANNOTATIONS_H
