// The probed lock, wait, wake and system-call functions of a program that
// links jov_call_probe. Each counts on the armed thread only and forwards to
// the next definition in the lookup order, found with dlsym(RTLD_NEXT) on
// first use (dlsym's own allocations are served by the allocation probe).
#include "support/probe/call_probe.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace {

// One flag per thread, so arming one thread leaves the others uncounted. The initial-exec model
// reads it at a fixed offset from the thread pointer, without a call into the dynamic loader that
// could itself allocate or lock inside a probed function.
__attribute__((tls_model("initial-exec"))) thread_local bool tArmed = false;

// The counters are shared by the whole program and are atomic because a test may read them from
// another thread. Relaxed order is enough: they are plain tallies and publish no other data.
std::atomic<size_t> gLocks{0};
std::atomic<size_t> gWaits{0};
std::atomic<size_t> gWakes{0};
std::atomic<size_t> gSystemCalls{0};
// Set by a lock call on any thread, armed or not, and left alone by reset(): it records that lock
// calls reach this code, which is what interposed() asks.
std::atomic<bool> gSeenLock{false};

// Written by the armed thread only; read after it disarmed.
const void* gLocksSeen[jovtest::CallProbe::kMaxLocksSeen];
// Number of valid entries at the front of gLocksSeen. Setting it to zero empties the table; the
// old addresses stay behind but are no longer looked at.
std::atomic<size_t> gLocksSeenCount{0};

// Counts every lock call but records each address once. Locking A, B and A again gives gLocks 3
// and two entries in gLocksSeen. Only tArmed is asked here, not HarnessScope, so a lock that
// harness code takes on the armed thread counts as well.
void countLock(const void* lock) {
    gSeenLock.store(true, std::memory_order_relaxed);
    if (!tArmed) return;
    gLocks.fetch_add(1, std::memory_order_relaxed);
    const size_t seen = gLocksSeenCount.load(std::memory_order_relaxed);
    for (size_t i = 0; i < seen; ++i) {
        if (gLocksSeen[i] == lock) return;
    }
    // With the table full, further new locks still raise gLocks but their addresses are not kept.
    // A count equal to kMaxLocksSeen may therefore mean that there were more.
    if (seen < jovtest::CallProbe::kMaxLocksSeen) {
        gLocksSeen[seen] = lock;
        gLocksSeenCount.store(seen + 1, std::memory_order_relaxed);
    }
}

void countWait() {
    if (tArmed) gWaits.fetch_add(1, std::memory_order_relaxed);
}

void countWake() {
    if (tArmed) gWakes.fetch_add(1, std::memory_order_relaxed);
}

void countSystemCall() {
    if (tArmed) gSystemCalls.fetch_add(1, std::memory_order_relaxed);
}

// Finds a function once and keeps its address in the caller's slot. Two threads may both find the
// slot empty; both then look up the same symbol and store the same address, so no lock is needed,
// which matters since a lock taken here would enter the probe again. A missing symbol aborts, as
// there is nothing to forward to.
template <typename Fn>
Fn lookUp(std::atomic<void*>& slot, const char* name) {
    void* fn = slot.load(std::memory_order_acquire);
    if (fn == nullptr) {
        fn = dlsym(RTLD_NEXT, name);
        if (fn == nullptr) abort();
        slot.store(fn, std::memory_order_release);
    }
    return reinterpret_cast<Fn>(fn);
}

}  // namespace

// The next definition of `name` (found as `symbol`), with the declared type of
// ::name.
#define JOV_NEXT_NAMED(name, symbol)                    \
    ([]() {                                             \
        static std::atomic<void*> slot{nullptr};        \
        return lookUp<decltype(&::name)>(slot, symbol); \
    }())
// Each use expands to its own lambda and so owns its own static slot. The slot is
// constant-initialised, so reaching it needs no initialisation guard.
#define JOV_NEXT(name) JOV_NEXT_NAMED(name, #name)
// The file-offset functions: with 64-bit offsets (_FILE_OFFSET_BITS=64) the
// plain names are declared as the 64-bit symbols, which are the ones to find.
#ifdef __USE_FILE_OFFSET64
#define JOV_NEXT_OFFSET(name) JOV_NEXT_NAMED(name, #name "64")
#else
// JOV_NEXT_OFFSET(pread) looks up "pread" here, and "pread64" in the branch above.
#define JOV_NEXT_OFFSET(name) JOV_NEXT(name)
#endif

namespace jovtest {

// A count added to CallCounts must be added here too, as well as to operator<< and counts(), or
// two differing results would compare equal.
bool operator==(const CallCounts& a, const CallCounts& b) {
    return a.allocations == b.allocations && a.frees == b.frees && a.locks == b.locks &&
           a.waits == b.waits && a.wakes == b.wakes && a.systemCalls == b.systemCalls;
}

// GoogleTest prints values through this operator, so a failed comparison shows each count by name.
std::ostream& operator<<(std::ostream& out, const CallCounts& c) {
    return out << "{allocations " << c.allocations << ", frees " << c.frees << ", locks " << c.locks
               << ", waits " << c.waits << ", wakes " << c.wakes << ", system calls "
               << c.systemCalls << "}";
}

// mAllocations is already constructed when this body runs. Clearing before arming makes the lock,
// wait, wake and system-call counts start at zero with nothing counted in between.
CallProbe::CallProbe() {
    reset();
    arm();
}

CallProbe::~CallProbe() { disarm(); }

// Both flags belong to the calling thread, so this must run on the thread that was armed; called
// elsewhere it leaves that thread counting. The counts remain readable afterwards.
void CallProbe::disarm() {
    tArmed = false;
    mAllocations.disarm();
}

void CallProbe::arm() {
    mAllocations.arm();
    tArmed = true;
}

// Clears the program-wide counters, not a copy held by this object, so a second live probe would
// lose its counts too. Whether the thread is armed does not change.
void CallProbe::reset() {
    mAllocations.reset();
    gLocks.store(0, std::memory_order_relaxed);
    gWaits.store(0, std::memory_order_relaxed);
    gWakes.store(0, std::memory_order_relaxed);
    gSystemCalls.store(0, std::memory_order_relaxed);
    gLocksSeenCount.store(0, std::memory_order_relaxed);
}

// Reads the counters one after another, not as a single snapshot. The values belong together only
// while the armed thread is not making probed calls, for example after disarm().
CallCounts CallProbe::counts() const {
    CallCounts c;
    c.allocations = mAllocations.allocations();
    c.frees = mAllocations.frees();
    c.locks = gLocks.load(std::memory_order_relaxed);
    c.waits = gWaits.load(std::memory_order_relaxed);
    c.wakes = gWakes.load(std::memory_order_relaxed);
    c.systemCalls = gSystemCalls.load(std::memory_order_relaxed);
    return c;
}

// Returns the shared table itself, not a copy: the first *count entries are valid, in order of
// first use. Read them before the next reset(), after which new locks overwrite them. count must
// not be null.
const void* const* CallProbe::locksSeen(size_t* count) const {
    *count = gLocksSeenCount.load(std::memory_order_relaxed);
    return gLocksSeen;
}

// Locks a throwaway mutex by its ordinary name and checks that countLock() was reached. On an
// armed thread this adds to the counts, so call it outside the measured stretch.
bool CallProbe::interposed() {
    pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock(&m);
    pthread_mutex_unlock(&m);
    return gSeenLock.load(std::memory_order_relaxed) && AllocProbe::interposed();
}

}  // namespace jovtest

extern "C" {

// Locks.
int pthread_mutex_lock(pthread_mutex_t* m) noexcept {
    // Counting comes before forwarding, here and in the functions below, so a call that blocks or
    // fails is counted as well. Unlocking is not counted: a lock and unlock pair adds one.
    countLock(m);
    return JOV_NEXT(pthread_mutex_lock)(m);
}
int pthread_mutex_trylock(pthread_mutex_t* m) noexcept {
    // An attempt that finds the mutex taken and returns EBUSY still counts as one lock.
    countLock(m);
    return JOV_NEXT(pthread_mutex_trylock)(m);
}
int pthread_mutex_timedlock(pthread_mutex_t* m, const struct timespec* t) noexcept {
    countLock(m);
    return JOV_NEXT(pthread_mutex_timedlock)(m, t);
}
int pthread_mutex_clocklock(pthread_mutex_t* m, clockid_t c, const struct timespec* t) noexcept {
    countLock(m);
    return JOV_NEXT(pthread_mutex_clocklock)(m, c, t);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l) noexcept {
    // Read-write locks share the counter and the address table with mutexes.
    countLock(l);
    return JOV_NEXT(pthread_rwlock_rdlock)(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l) noexcept {
    countLock(l);
    return JOV_NEXT(pthread_rwlock_wrlock)(l);
}
int pthread_rwlock_tryrdlock(pthread_rwlock_t* l) noexcept {
    countLock(l);
    return JOV_NEXT(pthread_rwlock_tryrdlock)(l);
}
int pthread_rwlock_trywrlock(pthread_rwlock_t* l) noexcept {
    countLock(l);
    return JOV_NEXT(pthread_rwlock_trywrlock)(l);
}
int pthread_rwlock_timedrdlock(pthread_rwlock_t* l, const struct timespec* t) noexcept {
    countLock(l);
    return JOV_NEXT(pthread_rwlock_timedrdlock)(l, t);
}
int pthread_rwlock_timedwrlock(pthread_rwlock_t* l, const struct timespec* t) noexcept {
    countLock(l);
    return JOV_NEXT(pthread_rwlock_timedwrlock)(l, t);
}

// Waits.
int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m) {
    // The waits are not noexcept, unlike the locks: they are cancellation points, and glibc
    // cancels a thread by unwinding its stack, which a noexcept function would turn into
    // termination.
    countWait();
    return JOV_NEXT(pthread_cond_wait)(c, m);
}
int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t) {
    countWait();
    return JOV_NEXT(pthread_cond_timedwait)(c, m, t);
}
int pthread_cond_clockwait(pthread_cond_t* c, pthread_mutex_t* m, clockid_t clock,
                           const struct timespec* t) {
    countWait();
    return JOV_NEXT(pthread_cond_clockwait)(c, m, clock, t);
}
int pthread_join(pthread_t thread, void** result) {
    // Counts one wait even when the thread has already ended and the join returns at once.
    countWait();
    return JOV_NEXT(pthread_join)(thread, result);
}
int sem_wait(sem_t* s) {
    countWait();
    return JOV_NEXT(sem_wait)(s);
}
int sem_timedwait(sem_t* s, const struct timespec* t) {
    countWait();
    return JOV_NEXT(sem_timedwait)(s, t);
}

// Wakes.
int pthread_cond_signal(pthread_cond_t* c) noexcept {
    // Counts the call, whether or not a thread is waiting to be woken.
    countWake();
    return JOV_NEXT(pthread_cond_signal)(c);
}
int pthread_cond_broadcast(pthread_cond_t* c) noexcept {
    countWake();
    return JOV_NEXT(pthread_cond_broadcast)(c);
}
int sem_post(sem_t* s) noexcept {
    countWake();
    return JOV_NEXT(sem_post)(s);
}

// System calls.
ssize_t read(int fd, void* buf, size_t n) {
    // Counts calls to the library function, so a loop that retries after EINTR adds one for each
    // attempt.
    countSystemCall();
    return JOV_NEXT(read)(fd, buf, n);
}
ssize_t write(int fd, const void* buf, size_t n) {
    countSystemCall();
    return JOV_NEXT(write)(fd, buf, n);
}
ssize_t pread(int fd, void* buf, size_t n, off_t at) {
    countSystemCall();
    return JOV_NEXT_OFFSET(pread)(fd, buf, n, at);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    countSystemCall();
    return JOV_NEXT_OFFSET(pwrite)(fd, buf, n, at);
}
// With 64-bit file offsets (_FILE_OFFSET_BITS=64) the plain names above are
// declared as, and so define, the 64-bit symbols themselves.
#ifndef __USE_FILE_OFFSET64
ssize_t pread64(int fd, void* buf, size_t n, off64_t at) {
    countSystemCall();
    return JOV_NEXT(pread64)(fd, buf, n, at);
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at) {
    countSystemCall();
    return JOV_NEXT(pwrite64)(fd, buf, n, at);
}
#endif
ssize_t readv(int fd, const struct iovec* v, int n) {
    countSystemCall();
    return JOV_NEXT(readv)(fd, v, n);
}
ssize_t writev(int fd, const struct iovec* v, int n) {
    countSystemCall();
    return JOV_NEXT(writev)(fd, v, n);
}
int open(const char* path, int flags, ...) {
    countSystemCall();
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, mode_t) : 0;
    va_end(args);
    return JOV_NEXT_OFFSET(open)(path, flags, mode);
}
#ifndef __USE_FILE_OFFSET64
int open64(const char* path, int flags, ...) {
    countSystemCall();
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, mode_t) : 0;
    va_end(args);
    return JOV_NEXT(open64)(path, flags, mode);
}
#endif
int openat(int dir, const char* path, int flags, ...) {
    countSystemCall();
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, mode_t) : 0;
    va_end(args);
    return JOV_NEXT_OFFSET(openat)(dir, path, flags, mode);
}
#ifndef __USE_FILE_OFFSET64
int openat64(int dir, const char* path, int flags, ...) {
    countSystemCall();
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, mode_t) : 0;
    va_end(args);
    return JOV_NEXT(openat64)(dir, path, flags, mode);
}
#endif
int creat(const char* path, mode_t mode) {
    countSystemCall();
    return JOV_NEXT_OFFSET(creat)(path, mode);
}
int close(int fd) {
    countSystemCall();
    return JOV_NEXT(close)(fd);
}
int poll(struct pollfd* fds, nfds_t n, int timeoutMs) {
    // Blocking in poll, select or a sleep counts as a system call, not as a wait; gWaits moves
    // only for the condition, join and semaphore functions above.
    countSystemCall();
    return JOV_NEXT(poll)(fds, n, timeoutMs);
}
int ppoll(struct pollfd* fds, nfds_t n, const struct timespec* t, const sigset_t* mask) {
    countSystemCall();
    return JOV_NEXT(ppoll)(fds, n, t, mask);
}
int select(int n, fd_set* r, fd_set* w, fd_set* e, struct timeval* t) {
    countSystemCall();
    return JOV_NEXT(select)(n, r, w, e, t);
}
int pselect(int n, fd_set* r, fd_set* w, fd_set* e, const struct timespec* t,
            const sigset_t* mask) {
    countSystemCall();
    return JOV_NEXT(pselect)(n, r, w, e, t, mask);
}
int epoll_wait(int fd, struct epoll_event* events, int n, int timeoutMs) {
    countSystemCall();
    return JOV_NEXT(epoll_wait)(fd, events, n, timeoutMs);
}
ssize_t send(int fd, const void* buf, size_t n, int flags) {
    countSystemCall();
    return JOV_NEXT(send)(fd, buf, n, flags);
}
ssize_t recv(int fd, void* buf, size_t n, int flags) {
    countSystemCall();
    return JOV_NEXT(recv)(fd, buf, n, flags);
}
ssize_t sendto(int fd, const void* buf, size_t n, int flags, const struct sockaddr* to,
               socklen_t len) {
    countSystemCall();
    return JOV_NEXT(sendto)(fd, buf, n, flags, to, len);
}
ssize_t recvfrom(int fd, void* buf, size_t n, int flags, struct sockaddr* from, socklen_t* len) {
    countSystemCall();
    return JOV_NEXT(recvfrom)(fd, buf, n, flags, from, len);
}
ssize_t sendmsg(int fd, const struct msghdr* msg, int flags) {
    countSystemCall();
    return JOV_NEXT(sendmsg)(fd, msg, flags);
}
ssize_t recvmsg(int fd, struct msghdr* msg, int flags) {
    countSystemCall();
    return JOV_NEXT(recvmsg)(fd, msg, flags);
}
int connect(int fd, const struct sockaddr* to, socklen_t len) {
    countSystemCall();
    return JOV_NEXT(connect)(fd, to, len);
}
int accept(int fd, struct sockaddr* from, socklen_t* len) {
    countSystemCall();
    return JOV_NEXT(accept)(fd, from, len);
}
int ioctl(int fd, unsigned long request, ...) noexcept {
    countSystemCall();
    va_list args;
    va_start(args, request);
    // The one optional argument is a pointer or an integer depending on the request; it is handed
    // on as a pointer-sized value and never dereferenced here.
    void* const arg = va_arg(args, void*);
    va_end(args);
    return JOV_NEXT(ioctl)(fd, request, arg);
}
int fsync(int fd) {
    countSystemCall();
    return JOV_NEXT(fsync)(fd);
}
int fdatasync(int fd) {
    countSystemCall();
    return JOV_NEXT(fdatasync)(fd);
}
int nanosleep(const struct timespec* t, struct timespec* left) {
    countSystemCall();
    return JOV_NEXT(nanosleep)(t, left);
}
int clock_nanosleep(clockid_t clock, int flags, const struct timespec* t, struct timespec* left) {
    countSystemCall();
    return JOV_NEXT(clock_nanosleep)(clock, flags, t, left);
}
int usleep(useconds_t us) {
    countSystemCall();
    return JOV_NEXT(usleep)(us);
}
unsigned int sleep(unsigned int s) {
    countSystemCall();
    return JOV_NEXT(sleep)(s);
}
int sched_yield() noexcept {
    countSystemCall();
    return JOV_NEXT(sched_yield)();
}
FILE* fopen(const char* path, const char* mode) {
    countSystemCall();
    return JOV_NEXT_OFFSET(fopen)(path, mode);
}
#ifndef __USE_FILE_OFFSET64
FILE* fopen64(const char* path, const char* mode) {
    countSystemCall();
    return JOV_NEXT(fopen64)(path, mode);
}
#endif
int fclose(FILE* f) {
    countSystemCall();
    return JOV_NEXT(fclose)(f);
}
size_t fwrite(const void* data, size_t size, size_t n, FILE* f) {
    // Stdio calls count once each, whatever reaches the kernel: a small fwrite may only fill the
    // stream's buffer, while a large one may write several times.
    countSystemCall();
    return JOV_NEXT(fwrite)(data, size, n, f);
}
int fflush(FILE* f) {
    countSystemCall();
    return JOV_NEXT(fflush)(f);
}
int fputs(const char* s, FILE* f) {
    countSystemCall();
    return JOV_NEXT(fputs)(s, f);
}
int vfprintf(FILE* f, const char* format, va_list args) {
    countSystemCall();
    return JOV_NEXT(vfprintf)(f, format, args);
}
int fprintf(FILE* f, const char* format, ...) {
    countSystemCall();
    va_list args;
    va_start(args, format);
    // A variable argument list can only be passed on as a va_list, hence vfprintf. Going to the
    // next definition, rather than to the vfprintf above, keeps one fprintf at one system call
    // instead of two.
    const int n = JOV_NEXT(vfprintf)(f, format, args);
    va_end(args);
    return n;
}

}  // extern "C"
