// What every kernel variant does around its sums, written once: the scaling
// and saturation of an output, and the walk of output positions through one
// frame (the advance per output and the state the frame leaves for the next).
// Internal linkage, so that each kernel file compiles its own copy for its ISA
// and no copy is shared between files built with different instruction sets.
#ifndef JOV_RESAMPLER_KERNELS_FRAME_WALK_H
#define JOV_RESAMPLER_KERNELS_FRAME_WALK_H

#include <stdint.h>

#if defined(__ARM_FEATURE_SAT)
#include <arm_acle.h>
#endif

#include "jov_rate_convert.h"
#include "resampler/engine_formats.h"

namespace jov {
namespace resampler {
namespace {

// (acc * gain) >> 24, Q24 times Q15 back to Q15, saturated to 16 bits; gain
// is a 16-bit value. The shifted product lies within 2^22 in magnitude, so
// the clamp works on 32 bits. On ARM: the product's bits from 16 up (one
// smulwb where the compiler sees it), then the remaining shift by 8 and the
// saturation in one ssat; the floor of a floor is the floor of >> 24.
inline int16_t scaleAndSaturate(int32_t acc, int32_t gain) {
#if defined(__ARM_FEATURE_SAT)
    const int32_t above16 = static_cast<int32_t>(
        (static_cast<int64_t>(acc) * static_cast<int16_t>(gain)) >> (kOutputShift - 8));
    return static_cast<int16_t>(__ssat(above16 >> 8, 16));
#else
    const int32_t y = static_cast<int32_t>((static_cast<int64_t>(acc) * gain) >> kOutputShift);
    if (y > 32767) return 32767;
    if (y < -32768) return -32768;
    return static_cast<int16_t>(y);
#endif
}

// The output positions of one frame for kChannels channels that share them:
// cur of each channel, in_pos and the phase of the next output, read from the
// state and stored back, shifted by one frame, when the frame is done.
template <int kChannels>
struct FrameWalk {
    explicit FrameWalk(const rate_convert_state* st)
        : phase(st->phase),
          inPos(st->in_pos),
          curL(st->cur_left),
          curR(kChannels == 2 ? st->cur_right : nullptr),
          frameLen(st->frame_len),
          incInt(st->phase_inc_int),
          incFrac(st->phase_inc_frac) {}

    // True while the next output's position lies in the frame. The test
    // follows each output, so a frame always yields at least one.
    bool inFrame() const { return inPos < frameLen; }

    // Moves to the next output position: the phase gains its increment, and
    // the integer advance plus the phase's carry moves in_pos and every cur.
    void advance() {
        phase += incFrac;
        int32_t step = incInt;
        if (phase >= kPhaseOne) {
            phase -= kPhaseOne;
            ++step;
        }
        moveInputs(step);
    }

    // Moves past `count` positions at once, as `count` calls of advance()
    // would (the phase sum stays below 2^31 for count <= 4).
    void advanceBy(int32_t count) {
        const int32_t sum = phase + count * incFrac;
        phase = sum & (kPhaseOne - 1);
        moveInputs(count * incInt + (sum >> kPhaseBits));
    }

    // Moves past `count` positions at once for any count within a frame's
    // outputs (the phase sum taken in 64 bits).
    void advanceMany(int32_t count) {
        const int64_t sum = phase + static_cast<int64_t>(count) * incFrac;
        phase = static_cast<int32_t>(sum & (kPhaseOne - 1));
        moveInputs(count * incInt + static_cast<int32_t>(sum >> kPhaseBits));
    }

    // Stores the walk in the state for the next frame, before which the
    // history moves left by one frame; returns `outputs`.
    int32_t finish(rate_convert_state* st, int32_t outputs) const {
        st->phase = phase;
        st->in_pos = static_cast<int16_t>(inPos - frameLen);
        st->cur_left = const_cast<int16_t*>(curL - frameLen);
        if (kChannels == 2) st->cur_right = const_cast<int16_t*>(curR - frameLen);
        return outputs;
    }

    // Moves in_pos and every cur by `step` input samples.
    void moveInputs(int32_t step) {
        inPos += step;
        curL += step;
        if (kChannels == 2) curR += step;
    }

    int32_t phase;
    int32_t inPos;
    const int16_t* curL;
    const int16_t* curR;
    const int32_t frameLen;
    const int32_t incInt;
    const int32_t incFrac;
};

}  // namespace
}  // namespace resampler
}  // namespace jov

#endif  // JOV_RESAMPLER_KERNELS_FRAME_WALK_H
