// NEON resampling kernels for 32-bit ARM. A frame takes the path choosePath
// names (kernel_path.h), each computing exactly what the portable kernel
// computes:
//   - advances that repeat after P = 1 to 4 outputs (equal rates, down-
//     sampling by 2 to 4, up-sampling by 2 to 4, 3 : 2 and a few more): one
//     phase class at a time, 16 outputs per block side by side on vector
//     lanes (phase_classes_neon.h);
//   - other advances with 9 to 16 taps per side (steps 302 and up, such as
//     44100 <-> 48000 and up-sampling by 6): four output positions per pass,
//     each output's taps in two spans of 16 samples (window_loop_neon.h);
//   - everything else: output by output, each group of 8 taps per side
//     summed by four widening multiply-accumulates (NeonDot below) in the
//     vector kernels' shared frame loop.
//
// The build files compile this file and stream_copies_neon.cpp, and only
// those, with NEON enabled and then define JOV_RESAMPLE_NEON_KERNEL for the
// library: CMake gives them -mfpu=neon on every 32-bit ARM build (Debian's
// armhf baseline has no NEON), Android.bp defines the macro on ARM variants
// that have NEON. Where the baseline lacks NEON the dispatch runs these
// kernels only if the CPU reports it. The engine's inline functions this file
// takes from its headers are scalar integer code, the same with or without
// NEON.
#include "resampler/engine_formats.h"
#include "resampler/kernels/resample_kernels.h"
#include "resampler/kernels/resample_portable.h"

#if defined(JOV_RESAMPLE_HAVE_NEON)

#if !defined(__ARM_NEON)
#error "resample_neon.cpp must be compiled with NEON enabled (-mfpu=neon)"
#endif

#include <arm_neon.h>

// gcc's scheduling before register allocation hoists the loads of later
// outputs' spans and rows over the sums of earlier ones and runs out of
// NEON registers; the spills cost more than the schedule gains. For the
// kernels of this file only (clang's counterpart: keepInRegisters,
// lanes_neon.h).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("no-schedule-insns")
#endif

// NEON comes from the file's compile flags.
#define JOV_KERNEL_TARGET
#include "resampler/kernels/frame_loop.h"
// After frame_loop.h, which these take the frame step's helpers from.
#include "resampler/kernels/phase_classes_neon.h"
#include "resampler/kernels/window_loop_neon.h"

namespace jov {
namespace resampler {
namespace {

// The third path's groups. The 16 products of group g, summed into 4 lanes.
inline int32x4_t groupProducts(const int16_t* back, const int16_t* fwd, int16x8_t hb, int16x8_t hf,
                               int32_t g) {
    // Reversed within each half: the high half holds back[-8g .. -8g-3], the
    // low half back[-8g-4 .. -8g-7].
    const int16x8_t xb = vrev64q_s16(vld1q_s16(back - 8 * g - 7));
    const int16x8_t xf = vld1q_s16(fwd + 8 * g);
    int32x4_t p = vmull_s16(vget_high_s16(xb), vget_low_s16(hb));
    p = vmlal_s16(p, vget_low_s16(xb), vget_high_s16(hb));
    p = vmlal_s16(p, vget_low_s16(xf), vget_low_s16(hf));
    return vmlal_s16(p, vget_high_s16(xf), vget_high_s16(hf));
}

// The partial sums of two groups, each shifted by 3.
inline int32x2_t shiftedPartials(int32x4_t p0, int32x4_t p1) {
    const int32x2_t a = vadd_s32(vget_low_s32(p0), vget_high_s32(p0));
    const int32x2_t b = vadd_s32(vget_low_s32(p1), vget_high_s32(p1));
    return vshr_n_s32(vpadd_s32(a, b), kPartialShift);
}

inline int32_t laneSum(int32x2_t v) { return vget_lane_s32(vpadd_s32(v, v), 0); }

struct NeonDot {
    using Acc = int32x2_t;

    static Acc zero() { return vdup_n_s32(0); }
    static int32_t total(Acc acc) { return laneSum(acc); }

    template <int N>
    static Acc add(Acc acc, const int16_t* back, const int16_t* fwd, const int16_t* cb,
                   const int16_t* cf, int32_t g) {
        for (int j = 0; j < N; j += 2) {
            const int32_t a = g + j;
            const int32x4_t p0 =
                groupProducts(back, fwd, vld1q_s16(cb + 8 * a), vld1q_s16(cf + 8 * a), a);
            const int32x4_t p1 = j + 1 < N ? groupProducts(back, fwd, vld1q_s16(cb + 8 * a + 8),
                                                           vld1q_s16(cf + 8 * a + 8), a + 1)
                                           : vdupq_n_s32(0);
            acc = vadd_s32(acc, shiftedPartials(p0, p1));
        }
        return acc;
    }

    template <int N>
    static void add2(Acc& accL, Acc& accR, const int16_t* backL, const int16_t* fwdL,
                     const int16_t* backR, const int16_t* fwdR, const int16_t* cb,
                     const int16_t* cf, int32_t g) {
        for (int j = 0; j < N; j += 2) {
            const int32_t a = g + j;
            const int16x8_t hb0 = vld1q_s16(cb + 8 * a);
            const int16x8_t hf0 = vld1q_s16(cf + 8 * a);
            const int32x4_t l0 = groupProducts(backL, fwdL, hb0, hf0, a);
            const int32x4_t r0 = groupProducts(backR, fwdR, hb0, hf0, a);
            int32x4_t l1 = vdupq_n_s32(0);
            int32x4_t r1 = vdupq_n_s32(0);
            if (j + 1 < N) {
                const int16x8_t hb1 = vld1q_s16(cb + 8 * a + 8);
                const int16x8_t hf1 = vld1q_s16(cf + 8 * a + 8);
                l1 = groupProducts(backL, fwdL, hb1, hf1, a + 1);
                r1 = groupProducts(backR, fwdR, hb1, hf1, a + 1);
            }
            accL = vadd_s32(accL, shiftedPartials(l0, l1));
            accR = vadd_s32(accR, shiftedPartials(r0, r1));
        }
    }
};

// The NEON paths for the kernels' one driver (resampleFrameOnPath).
struct NeonPaths {
    using Dot = NeonDot;
    template <int kChannels>
    static int32_t phaseClasses(rate_convert_state* st, const PhaseClassPlan& plan) {
        return runPhaseClasses<kChannels>(st, plan);
    }
    template <int kChannels>
    static int32_t windows(rate_convert_state* st, const CoeffBank* bank) {
        return windowFrame<kChannels>(st, bank);
    }
};

}  // namespace

int32_t resampleMonoNeon(rate_convert_state* state, const CoeffBank* bank) {
    return resampleFrameOnPath<1, NeonPaths>(state, bank);
}

int32_t resampleStereoNeon(rate_convert_state* state, const CoeffBank* bank) {
    return resampleFrameOnPath<2, NeonPaths>(state, bank);
}

}  // namespace resampler
}  // namespace jov

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

#endif  // JOV_RESAMPLE_HAVE_NEON
