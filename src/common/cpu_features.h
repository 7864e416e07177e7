// What the build and the CPU offer to the vector variants chosen at run time
// (kernels, reversed copies). Internal.
#ifndef JOV_COMMON_CPU_FEATURES_H
#define JOV_COMMON_CPU_FEATURES_H

#if defined(__arm__)
#include <sys/auxv.h>
#endif

#include <atomic>

// The NEON variants exist where the build compiled its NEON files
// (src/resampler/kernels/resample_neon.cpp, src/resampler/kernels/stream_copies_neon.cpp,
// src/fifo/reversed_copy_neon.cpp) with NEON and says so by JOV_RESAMPLE_NEON_KERNEL
// (CMakeLists.txt, Android.bp).
#if defined(__arm__) && !defined(__SOFTFP__) && defined(JOV_RESAMPLE_NEON_KERNEL)
#define JOV_HAVE_NEON_VARIANTS 1
#endif

namespace jov {

#if defined(__x86_64__) || defined(__i386__)
inline bool cpuHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
#endif

#if defined(__arm__)
// A build for a NEON target has it by definition; any other asks the kernel.
inline bool cpuHasNeon() {
#if defined(__ARM_NEON)
    return true;
#else
    return (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0;
#endif
}
#endif

// The variant a family runs: the last, preferred one of the list that
// kAvailable() returns for this CPU (a struct with items[] and count, the
// portable variant first), chosen on first use and kept; set() overrides it
// (null: choose again). Every thread that finds no choice yet makes the same
// one, so no lock is needed. For a namespace-scope object: zero-initialised
// before any call.
template <class Variant, class List, List (*kAvailable)()>
class PreferredVariant {
public:
    const Variant& get() {
        const Variant* variant = mChosen.load(std::memory_order_acquire);
        if (variant == nullptr) {
            const List list = kAvailable();
            variant = list.items[list.count - 1];
            mChosen.store(variant, std::memory_order_release);
        }
        return *variant;
    }
    void set(const Variant* variant) { mChosen.store(variant, std::memory_order_release); }

private:
    std::atomic<const Variant*> mChosen{nullptr};
};

}  // namespace jov

#endif  // JOV_COMMON_CPU_FEATURES_H
