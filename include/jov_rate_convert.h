// Sample-rate conversion engine: a polyphase interpolating FIR filter for
// signed 16-bit PCM, one or two channels.
//
// The engine allocates nothing, takes no locks, logs nothing and checks
// nothing. Every buffer it uses is carved out of a caller-supplied work buffer.
// One converter (rate_convert_state) is used by one thread at a time; different
// converters share only the read-only table interp_filt.
//
// Real-time path: every function below is safe on the playback or capture
// thread. None blocks, waits, takes a lock, allocates, logs or does file or
// socket I/O; each runs in time bounded by the samples it is given. None
// reports an error either: there is no errno result, and calls outside the
// limits below are undefined rather than refused.
//
// Fixed-point formats:
//   interp_filt coefficients        Q12 (4096 = 1.0)
//   phase, phase_inc_frac           Q25 (2^25 = one input sample period)
//   base_gain, out_gain             Q15 (32768 = 1.0)
//   gain argument of rate_convert   Q11 (2048 = 1.0)
//
// Limits (outside them results are undefined; a debug build may assert). The
// library decides the first five for a rate pair and frame length with one
// internal function, jov::resampler::conversionSupported
// (src/resampler/engine_formats.h), which states nothing beyond them:
//   - in_rate > 0 and out_rate > 0;
//   - frame_len L >= 16 and 3L <= 32767;
//   - taps per side, 5121 / filter_step, do not exceed L, filter_step being
//     461 for up-sampling and round(512 * 0.9 * out/in) otherwise: for
//     L = 128 the filter step must be >= 40, an out/in ratio of at least
//     about 1/11.66;
//   - one frame's output, about L * out/in samples, fits the 10L output
//     buffer: out/in stays below 10;
//   - filter_step does not divide 5121 (excluded by the tap limit for L < 569);
//   - the work buffer holds 14L samples for one channel, 28L for two;
//   - (base_gain * gain) / 2048 <= 32767 for the gain passed to rate_convert;
//   - rate_convert's output must not overlap input the call has not yet read.
//
// Counts are per channel. Stereo buffers are either interleaved (stride 2,
// channel 1 at channel 0 + 1) or two contiguous blocks, per the flags below.
#ifndef JOV_RATE_CONVERT_H
#define JOV_RATE_CONVERT_H

#include <stdint.h>

#include "jov_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Number of entries of interp_filt: the right half of the prototype, 512
// entries per input sample spacing, 10 zero crossings.
#define RATE_CONVERT_FILTER_LEN 5121

// Right half of the Kaiser-windowed (beta 5) sinc prototype in Q12; index 0 is
// the centre tap, index 5120 the tenth zero crossing.
JOV_EXPORT extern const int16_t interp_filt[RATE_CONVERT_FILTER_LEN];

// Filled by the caller, read only by rate_convert_init.
typedef struct rate_convert_config {
    int16_t* buffer;          // work buffer: 14 * L samples (mono), 28 * L (stereo)
    int32_t in_rate;          // Hz
    int32_t out_rate;         // Hz
    int16_t frame_len;        // L, samples per channel per frame
    int16_t stereo;           // 1 for two channels, 0 for one
    int16_t in_interleaved;   // stereo input interleaved (1) or planar (0)
    int16_t out_interleaved;  // stereo output interleaved (1) or planar (0)
} rate_convert_config;

// One call of rate_convert. The counts are written back; the pointers are not.
typedef struct rate_convert_io {
    const int16_t* in_left;   // channel-0 input
    int16_t* out_left;        // channel-0 output
    const int16_t* in_right;  // channel-1 input (two channels only)
    int16_t* out_right;       // channel-1 output (two channels only)
    int32_t in_count;         // in: samples offered; out: samples consumed
    int32_t out_count;        // in: room; out: samples written
} rate_convert_io;

// One converter. Allocated by the caller (zero-filled before first use),
// written only by the engine. Fields 1-19 belong to the frame converter,
// 20-32 to the streaming layer.
typedef struct rate_convert_state {
    const int16_t* coeffs;     // 1: interp_filt
    int16_t* hist_left;        // 2: channel-0 history window, 3L samples
    int16_t* hist_right;       // 3: channel-1 history window
    int16_t* cur_left;         // 4: history sample at or before the next output
    int16_t* cur_right;        // 5
    int16_t* src_left;         // 6: frame of L new channel-0 samples
    int16_t* src_right;        // 7
    int16_t* dst_left;         // 8: where the kernel writes channel-0 output
    int16_t* dst_right;        // 9
    int32_t phase;             // 10: Q25, 0 <= phase < 2^25
    int32_t phase_inc_frac;    // 11: Q25 fractional input advance per output
    int32_t filter_step;       // 12: table stride per tap (512 * cut-off)
    int16_t frame_len;         // 13: L
    int16_t in_pos;            // 14: input samples advanced in the current frame
    int16_t phase_inc_int;     // 15: integer input advance per output
    int16_t out_gain;          // 16: Q15 gain of the frame's output
    int16_t tap_groups;        // 17: full groups of 8 taps per side
    int16_t tap_rem;           // 18: further taps per side, 0..7
    int16_t base_gain;         // 19: Q15 cut-off compensation
    int16_t* frame_in_left;    // 20: L-sample input gathering buffer
    int16_t* frame_in_right;   // 21
    int16_t* frame_out_left;   // 22: 10L-sample output of the last frame
    int16_t* frame_out_right;  // 23
    int32_t frame_fill;        // 24: samples gathered in the input frame
    int32_t out_pending;       // 25: output samples not yet delivered
    int32_t out_read;          // 26: index of the next output sample to deliver
    int16_t first_frame;       // 27: 1 until the first full frame was converted
    int16_t stereo;            // 28
    int16_t in_interleaved;    // 29 (0 for one channel)
    int16_t out_interleaved;   // 30 (0 for one channel)
    int32_t in_rate;           // 31: Hz
    int32_t out_rate;          // 32: Hz
} rate_convert_state;

// Per-frame parameters handed to rate_conv by the streaming layer.
typedef struct rate_conv_params {
    int16_t* in_left;    // frame of L new channel-0 samples
    int16_t* out_left;   // channel-0 output
    int16_t* hist_left;  // channel-0 history window
    int16_t* in_right;
    int16_t* out_right;
    int16_t* hist_right;
    int32_t in_rate;
    int32_t out_rate;
    int16_t frame_len;
    int16_t first;  // 1 for the first frame since set-up
    int16_t stereo;
} rate_conv_params;

// Sets up (or resets) a converter: carves the work buffer, drops gathered input
// and undelivered output. Ratio-dependent fields are computed when the first
// full frame arrives (rate_conv_init).
// Computes only: no allocation or free, no lock, no system call. Safe on the
// real-time path.
JOV_EXPORT void rate_convert_init(const rate_convert_config* config, rate_convert_state* state);

// Computes phase increments, cut-off, tap counts and gain and zeroes the
// histories. Called by rate_conv for the first frame.
// Computes only: no allocation or free, no lock, no system call. Safe on the
// real-time path.
JOV_EXPORT void rate_conv_init(const rate_conv_params* params, rate_convert_state* state);

// Converts as much of io's input as fits io's output room, keeping a partial
// frame and undelivered output in the state. gain is Q11; only its low 16 bits
// count. Returns the output samples per channel written (also stored in
// io->out_count); io->in_count becomes the samples per channel consumed.
// Computes only: no allocation or free, no lock, no system call. Safe on the
// real-time path (as for resample_mono, the first frame at a new filter step
// costs a little more).
JOV_EXPORT int32_t rate_convert(rate_convert_io* io, rate_convert_state* state, int32_t gain);

// Converts one full frame. Returns the outputs per channel, 0 for the first
// frame (which only primes the history).
// Computes only: no allocation or free, no lock, no system call. Safe on the
// real-time path (see resample_mono for the first frame at a new filter step).
JOV_EXPORT int32_t rate_conv(const rate_conv_params* params, rate_convert_state* state,
                             int32_t gain);

// Copies n samples in ascending order; dst may overlap src when dst < src.
// Callers pass n >= 16.
// Computes only: no allocation or free, no lock, no system call. Safe on the
// real-time path.
JOV_EXPORT void src_copy(const int16_t* src, int16_t* dst, int32_t n);

// Copies n samples: src[i * a] to dst[i * b], a = 2 when src_interleaved is 1
// (else 1), b likewise from dst_interleaved.
// Computes only: no allocation or free, no lock, no system call. Safe on the
// real-time path.
JOV_EXPORT void src_copy_interleaved(const int16_t* src, int16_t* dst, uint32_t n,
                                     int32_t src_interleaved, int16_t dst_interleaved);

// Compute every output that falls within the current frame: channel 0 only, or
// both channels with shared positions and coefficients. Return the number of
// outputs per channel (at least 1).
// Computes only: no allocation or free, no lock, no system call. Safe on the
// real-time path. The first frame at a filter step new to the process also
// fills that step's table of coefficient rows, once, in static memory and
// without a lock (a few thousand table reads; a thread that finds another
// filling it computes without it).
JOV_EXPORT int32_t resample_mono(rate_convert_state* state);
JOV_EXPORT int32_t resample_stereo(rate_convert_state* state);

#ifdef __cplusplus
}
#endif

#endif  // JOV_RATE_CONVERT_H
