// The allocator functions of a program that links the probe. Each forwards to
// the next definition in the lookup order (glibc's, or the sanitizer
// runtime's), counting and refusing on the armed thread only.
//
// dlsym itself may call calloc or malloc before the real functions are known;
// those calls are served from a small static arena, whose blocks are never
// given back.
#include "support/probe/alloc_probe.h"

#include <dlfcn.h>
#include <errno.h>
#include <malloc.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "support/harness_scope.h"

namespace {

// An atomic value for this file alone. std::atomic's members are inline
// functions that other, instrumented translation units instantiate too, and
// the linker may keep their copy, which must not run before the sanitizer
// runtime's set-up; a class in an unnamed namespace is this file's own.
template <typename T>
class Shared {
public:
    constexpr explicit Shared(T initial) : mValue(initial) {}
    T load(int order = __ATOMIC_RELAXED) const { return __atomic_load_n(&mValue, order); }
    void store(T value, int order = __ATOMIC_RELAXED) { __atomic_store_n(&mValue, value, order); }
    T fetchAdd(T delta) { return __atomic_fetch_add(&mValue, delta, __ATOMIC_RELAXED); }
    bool compareExchange(T& expected, T desired) {
        return __atomic_compare_exchange_n(&mValue, &expected, desired, false, __ATOMIC_ACQ_REL,
                                           __ATOMIC_ACQUIRE);
    }

private:
    T mValue;
};

using MallocFn = void* (*)(size_t);
using CallocFn = void* (*)(size_t, size_t);
using ReallocFn = void* (*)(void*, size_t);
using ReallocArrayFn = void* (*)(void*, size_t, size_t);
using FreeFn = void (*)(void*);
using PosixMemalignFn = int (*)(void**, size_t, size_t);
using AlignedAllocFn = void* (*)(size_t, size_t);

struct RealAllocator {
    MallocFn malloc;
    CallocFn calloc;
    ReallocFn realloc;
    ReallocArrayFn reallocarray;
    FreeFn free;
    PosixMemalignFn posixMemalign;
    AlignedAllocFn alignedAlloc;
    AlignedAllocFn memalign;
    MallocFn valloc;
};

RealAllocator gReal;
Shared<int> gResolveState{0};  // 0: not yet, 1: resolving, 2: resolved

// The arena for what dlsym asks for while the real functions are looked up.
alignas(64) unsigned char gArena[64 * 1024];
Shared<size_t> gArenaUsed{0};

void* arenaAllocate(size_t size) {
    const size_t rounded = (size + 63) & ~static_cast<size_t>(63);
    const size_t offset = gArenaUsed.fetchAdd(rounded);
    if (offset + rounded > sizeof(gArena)) return nullptr;
    return gArena + offset;
}

bool inArena(const void* p) {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    return c >= gArena && c < gArena + sizeof(gArena);
}

template <typename Fn>
Fn nextDefinition(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// False while the real functions are being looked up (by this thread or
// another): the caller serves itself from the arena.
bool resolveReal() {
    int state = gResolveState.load(__ATOMIC_ACQUIRE);
    if (state == 2) return true;
    int expected = 0;
    if (!gResolveState.compareExchange(expected, 1)) {
        return gResolveState.load(__ATOMIC_ACQUIRE) == 2;
    }
    gReal.malloc = nextDefinition<MallocFn>("malloc");
    gReal.calloc = nextDefinition<CallocFn>("calloc");
    gReal.realloc = nextDefinition<ReallocFn>("realloc");
    gReal.reallocarray = nextDefinition<ReallocArrayFn>("reallocarray");
    gReal.free = nextDefinition<FreeFn>("free");
    gReal.posixMemalign = nextDefinition<PosixMemalignFn>("posix_memalign");
    gReal.alignedAlloc = nextDefinition<AlignedAllocFn>("aligned_alloc");
    gReal.memalign = nextDefinition<AlignedAllocFn>("memalign");
    gReal.valloc = nextDefinition<MallocFn>("valloc");
    if (gReal.malloc == nullptr || gReal.calloc == nullptr || gReal.realloc == nullptr ||
        gReal.free == nullptr || gReal.posixMemalign == nullptr) {
        abort();
    }
    gResolveState.store(2, __ATOMIC_RELEASE);
    return true;
}

// The probe's state. The counts move only on armed threads.
__attribute__((tls_model("initial-exec"))) thread_local bool tArmed = false;
// Operator new and delete forward to the next definition too (the sanitizer
// runtime's keeps its new/delete mismatch checks). What that definition does
// inside (libstdc++'s calls malloc) is not counted again.
__attribute__((tls_model("initial-exec"))) thread_local int tInsideOperator = 0;
Shared<size_t> gAllocations{0};
Shared<size_t> gFrees{0};
Shared<size_t> gRefused{0};
Shared<size_t> gFailNth{0};
Shared<size_t> gFailFrom{0};
Shared<bool> gSeenAny{false};

// Counts one allocation of the calling thread; false when it is to be refused.
bool admitAllocation() {
    gSeenAny.store(true);
    // HarnessScope is instrumented code: asked only on an armed thread, which
    // is past the sanitizer's set-up.
    if (!tArmed || tInsideOperator > 0 || jovtest::HarnessScope::active()) return true;
    const size_t n = gAllocations.fetchAdd(1) + 1;
    const size_t nth = gFailNth.load();
    const size_t from = gFailFrom.load();
    if ((nth != 0 && n == nth) || (from != 0 && n >= from)) {
        gRefused.fetchAdd(1);
        return false;
    }
    return true;
}

void countFree(const void* p) {
    if (p != nullptr && tArmed && tInsideOperator == 0 && !jovtest::HarnessScope::active())
        gFrees.fetchAdd(1);
}

void* probedMalloc(size_t size) {
    if (!resolveReal()) return arenaAllocate(size);
    if (!admitAllocation()) return nullptr;
    return gReal.malloc(size);
}

void probedFree(void* p) {
    if (p == nullptr || inArena(p)) return;
    countFree(p);
    if (resolveReal()) gReal.free(p);
}

void* probedAligned(size_t alignment, size_t size) {
    if (!resolveReal()) return arenaAllocate(size);
    if (!admitAllocation()) return nullptr;
    void* p = nullptr;
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    return gReal.posixMemalign(&p, alignment, size) == 0 ? p : nullptr;
}

struct InsideOperator {
    InsideOperator() { ++tInsideOperator; }
    ~InsideOperator() { --tInsideOperator; }
    InsideOperator(const InsideOperator&) = delete;
    InsideOperator& operator=(const InsideOperator&) = delete;
};

// The mangled names of the replaceable operators, by the width of size_t.
constexpr bool kWideSize = sizeof(size_t) == 8;
constexpr const char* sizeCode(const char* wide, const char* narrow) {
    return kWideSize ? wide : narrow;
}

template <typename Fn>
Fn operatorDefinition(Shared<Fn>& slot, const char* name) {
    Fn fn = slot.load(__ATOMIC_ACQUIRE);
    if (fn == nullptr) {
        resolveReal();
        fn = nextDefinition<Fn>(name);
        if (fn == nullptr) abort();
        slot.store(fn, __ATOMIC_RELEASE);
    }
    return fn;
}

using NewFn = void* (*)(size_t);
using NewNothrowFn = void* (*)(size_t, const std::nothrow_t&);
using NewAlignedFn = void* (*)(size_t, std::align_val_t);
using NewAlignedNothrowFn = void* (*)(size_t, std::align_val_t, const std::nothrow_t&);
using DeleteFn = void (*)(void*);
using DeleteAlignedFn = void (*)(void*, std::align_val_t);

template <typename Fn, typename... Args>
void* forwardThrowingNew(Shared<Fn>& slot, const char* name, Args... args) {
    Fn fn = operatorDefinition(slot, name);
    if (tInsideOperator > 0) return fn(args...);
    if (!admitAllocation()) throw std::bad_alloc();
    InsideOperator inside;
    return fn(args...);
}

template <typename Fn, typename... Args>
void* forwardNothrowNew(Shared<Fn>& slot, const char* name, Args... args) noexcept {
    Fn fn = operatorDefinition(slot, name);
    if (tInsideOperator > 0) return fn(args...);
    if (!admitAllocation()) return nullptr;
    InsideOperator inside;
    return fn(args...);
}

// The sized forms of delete end in the unsized ones' definitions (a size is
// only a hint).
template <typename Fn, typename... Args>
void forwardDelete(Shared<Fn>& slot, const char* name, void* p, Args... args) noexcept {
    Fn fn = operatorDefinition(slot, name);
    if (tInsideOperator > 0) {
        fn(p, args...);
        return;
    }
    countFree(p);
    InsideOperator inside;
    fn(p, args...);
}

Shared<NewFn> gNew{nullptr};
Shared<NewFn> gNewArray{nullptr};
Shared<NewNothrowFn> gNewNothrow{nullptr};
Shared<NewNothrowFn> gNewArrayNothrow{nullptr};
Shared<NewAlignedFn> gNewAligned{nullptr};
Shared<NewAlignedFn> gNewArrayAligned{nullptr};
Shared<NewAlignedNothrowFn> gNewAlignedNothrow{nullptr};
Shared<NewAlignedNothrowFn> gNewArrayAlignedNothrow{nullptr};
Shared<DeleteFn> gDelete{nullptr};
Shared<DeleteFn> gDeleteArray{nullptr};
Shared<DeleteAlignedFn> gDeleteAligned{nullptr};
Shared<DeleteAlignedFn> gDeleteArrayAligned{nullptr};

}  // namespace

namespace jovtest {

AllocProbe::AllocProbe() {
    failNone();
    reset();
    arm();
}

AllocProbe::~AllocProbe() {
    disarm();
    failNone();
}

void AllocProbe::disarm() { tArmed = false; }
void AllocProbe::arm() { tArmed = true; }

size_t AllocProbe::allocations() const { return gAllocations.load(); }
size_t AllocProbe::frees() const { return gFrees.load(); }
size_t AllocProbe::refused() const { return gRefused.load(); }

void AllocProbe::reset() {
    gAllocations.store(0);
    gFrees.store(0);
    gRefused.store(0);
}

void AllocProbe::failNth(size_t n) { gFailNth.store(n); }
void AllocProbe::failFrom(size_t n) { gFailFrom.store(n); }

void AllocProbe::failNone() {
    gFailNth.store(0);
    gFailFrom.store(0);
}

bool AllocProbe::interposed() {
    void* p = malloc(1);
    free(p);
    return gSeenAny.load();
}

}  // namespace jovtest

extern "C" {

void* malloc(size_t size) noexcept { return probedMalloc(size); }

void free(void* p) noexcept { probedFree(p); }

void* calloc(size_t count, size_t size) noexcept {
    if (!resolveReal()) return arenaAllocate(count * size);  // the arena is zero-filled
    if (!admitAllocation()) return nullptr;
    return gReal.calloc(count, size);
}

void* realloc(void* p, size_t size) noexcept {
    if (p != nullptr && inArena(p)) {
        // A block dlsym took from the arena: moved to the real heap (its old
        // size is unknown but never beyond the arena's end).
        void* moved = probedMalloc(size);
        if (moved != nullptr) {
            const size_t room =
                static_cast<size_t>(gArena + sizeof(gArena) - static_cast<unsigned char*>(p));
            memcpy(moved, p, size < room ? size : room);
        }
        return moved;
    }
    if (!resolveReal()) return arenaAllocate(size);
    if (p != nullptr && size == 0) {
        countFree(p);
        return gReal.realloc(p, size);
    }
    if (!admitAllocation()) return nullptr;
    void* q = gReal.realloc(p, size);
    if (q != nullptr) countFree(p);
    return q;
}

void* reallocarray(void* p, size_t count, size_t size) noexcept {
    size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(p, total);
}

int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    resolveReal();
    if (!admitAllocation()) return ENOMEM;
    return gReal.posixMemalign(out, alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
    resolveReal();
    if (gReal.alignedAlloc == nullptr) return probedAligned(alignment, size);
    if (!admitAllocation()) return nullptr;
    return gReal.alignedAlloc(alignment, size);
}

void* memalign(size_t alignment, size_t size) noexcept {
    resolveReal();
    if (gReal.memalign == nullptr) return probedAligned(alignment, size);
    if (!admitAllocation()) return nullptr;
    return gReal.memalign(alignment, size);
}

void* valloc(size_t size) noexcept {
    resolveReal();
    if (gReal.valloc == nullptr) return probedAligned(4096, size);
    if (!admitAllocation()) return nullptr;
    return gReal.valloc(size);
}

}  // extern "C"

// Operator new and delete, every replaceable form.
void* operator new(size_t size) {
    return forwardThrowingNew(gNew, sizeCode("_Znwm", "_Znwj"), size);
}
void* operator new[](size_t size) {
    return forwardThrowingNew(gNewArray, sizeCode("_Znam", "_Znaj"), size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return forwardNothrowNew(gNewNothrow, sizeCode("_ZnwmRKSt9nothrow_t", "_ZnwjRKSt9nothrow_t"),
                             size, std::nothrow);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return forwardNothrowNew(gNewArrayNothrow,
                             sizeCode("_ZnamRKSt9nothrow_t", "_ZnajRKSt9nothrow_t"), size,
                             std::nothrow);
}
void* operator new(size_t size, std::align_val_t a) {
    return forwardThrowingNew(gNewAligned, sizeCode("_ZnwmSt11align_val_t", "_ZnwjSt11align_val_t"),
                              size, a);
}
void* operator new[](size_t size, std::align_val_t a) {
    return forwardThrowingNew(gNewArrayAligned,
                              sizeCode("_ZnamSt11align_val_t", "_ZnajSt11align_val_t"), size, a);
}
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return forwardNothrowNew(
        gNewAlignedNothrow,
        sizeCode("_ZnwmSt11align_val_tRKSt9nothrow_t", "_ZnwjSt11align_val_tRKSt9nothrow_t"), size,
        a, std::nothrow);
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return forwardNothrowNew(
        gNewArrayAlignedNothrow,
        sizeCode("_ZnamSt11align_val_tRKSt9nothrow_t", "_ZnajSt11align_val_tRKSt9nothrow_t"), size,
        a, std::nothrow);
}

void operator delete(void* p) noexcept { forwardDelete(gDelete, "_ZdlPv", p); }
void operator delete[](void* p) noexcept { forwardDelete(gDeleteArray, "_ZdaPv", p); }
void operator delete(void* p, const std::nothrow_t&) noexcept {
    forwardDelete(gDelete, "_ZdlPv", p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    forwardDelete(gDeleteArray, "_ZdaPv", p);
}
void operator delete(void* p, size_t) noexcept { forwardDelete(gDelete, "_ZdlPv", p); }
void operator delete[](void* p, size_t) noexcept { forwardDelete(gDeleteArray, "_ZdaPv", p); }
void operator delete(void* p, std::align_val_t a) noexcept {
    forwardDelete(gDeleteAligned, "_ZdlPvSt11align_val_t", p, a);
}
void operator delete[](void* p, std::align_val_t a) noexcept {
    forwardDelete(gDeleteArrayAligned, "_ZdaPvSt11align_val_t", p, a);
}
void operator delete(void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
    forwardDelete(gDeleteAligned, "_ZdlPvSt11align_val_t", p, a);
}
void operator delete[](void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
    forwardDelete(gDeleteArrayAligned, "_ZdaPvSt11align_val_t", p, a);
}
void operator delete(void* p, size_t, std::align_val_t a) noexcept {
    forwardDelete(gDeleteAligned, "_ZdlPvSt11align_val_t", p, a);
}
void operator delete[](void* p, size_t, std::align_val_t a) noexcept {
    forwardDelete(gDeleteArrayAligned, "_ZdaPvSt11align_val_t", p, a);
}
