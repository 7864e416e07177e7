// What the CPU offers to the vector variants chosen at run time (kernels,
// reversed copies). Internal.
#ifndef JOV_COMMON_CPU_FEATURES_H
#define JOV_COMMON_CPU_FEATURES_H

#if defined(__arm__)
#include <sys/auxv.h>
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

}  // namespace jov

#endif  // JOV_COMMON_CPU_FEATURES_H
