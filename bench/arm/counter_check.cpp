// Compiled with -mfpu=neon for the loop bodies; the code around them is plain.
#include "counter_check.h"

#include <cstdio>

namespace jovarm {
namespace {

// Each loop runs `passes` passes (at least 1) of the instructions named; the
// asm is the whole loop, so its length is known exactly whatever the
// compiler does around it.
__attribute__((noinline)) void coreLoop(int passes) {
    // 2 per pass: subs, bne.
    __asm__ volatile("1: subs %0, %0, #1\n\tbne 1b" : "+r"(passes) : : "cc");
}

__attribute__((noinline)) void neonLoop(int passes) {
    // 3 per pass: vadd (NEON), subs, bne.
    __asm__ volatile("1: vadd.i16 q8, q8, q9\n\tsubs %0, %0, #1\n\tbne 1b"
                     : "+r"(passes)
                     :
                     : "cc", "d16", "d17");
}

__attribute__((noinline)) void vfpLoop(int passes) {
    float acc = 0.0f;
    // 3 per pass: vadd (VFP, s registers), subs, bne.
    __asm__ volatile("1: vadd.f32 %1, %1, %1\n\tsubs %0, %0, #1\n\tbne 1b"
                     : "+r"(passes), "+t"(acc)
                     :
                     : "cc");
}

// One function for every length, so that the code around the loop is the
// same instruction for instruction (a constant argument would take one
// instruction or two, depending on its size).
__attribute__((noinline)) InsnCounts countLoop(InsnCounter& counter, void (*loop)(int),
                                               int passes) {
    return countRegion(counter, [&] { loop(passes); }).total;
}

struct LoopCase {
    const char* name;
    void (*loop)(int);
    InsnCounts perPass;
};

}  // namespace

bool checkCounter(InsnCounter& counter, bool verbose) {
    const LoopCase cases[] = {
        {"core", coreLoop, {2, 0, 0}},
        {"neon", neonLoop, {3, 1, 0}},
        {"vfp", vfpLoop, {3, 0, 1}},
    };
    constexpr int kShort = 10;
    constexpr int kLong = 100010;
    bool ok = true;
    uint64_t overhead = 0;
    for (const LoopCase& c : cases) {
        const InsnCounts shortRun = countLoop(counter, c.loop, kShort);
        const InsnCounts longRun = countLoop(counter, c.loop, kLong);
        const InsnCounts got = longRun - shortRun;
        const uint64_t passes = kLong - kShort;
        const InsnCounts want{c.perPass.insns * passes, c.perPass.neon * passes,
                              c.perPass.vfp * passes};
        if (got.insns != want.insns || got.neon != want.neon || got.vfp != want.vfp) {
            std::fprintf(stderr,
                         "counter check, %s loop: %llu more passes counted %llu instructions "
                         "(%llu NEON, %llu VFP), want %llu (%llu, %llu)\n",
                         c.name, static_cast<unsigned long long>(passes),
                         static_cast<unsigned long long>(got.insns),
                         static_cast<unsigned long long>(got.neon),
                         static_cast<unsigned long long>(got.vfp),
                         static_cast<unsigned long long>(want.insns),
                         static_cast<unsigned long long>(want.neon),
                         static_cast<unsigned long long>(want.vfp));
            ok = false;
        }
        overhead = shortRun.insns - c.perPass.insns * kShort;
    }
    const InsnCounts empty = countRegion(counter, [] {}).total;
    if (verbose && ok) {
        std::printf(
            "counter check: loops of known length counted exactly (core, NEON, VFP); "
            "an empty region counts %llu, a call around a loop %llu\n",
            static_cast<unsigned long long>(empty.insns),
            static_cast<unsigned long long>(overhead));
    }
    return ok;
}

}  // namespace jovarm
