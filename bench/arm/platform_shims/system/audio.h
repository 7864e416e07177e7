// Audio formats and channel limits, as far as the platform resampler uses them.
#ifndef JOV_BENCH_SHIM_SYSTEM_AUDIO_H
#define JOV_BENCH_SHIM_SYSTEM_AUDIO_H

typedef enum {
    AUDIO_FORMAT_PCM_16_BIT = 0x1,
    AUDIO_FORMAT_PCM_FLOAT = 0x5,
} audio_format_t;

#define FCC_2 2
// The resampler instantiates its loops for 1 .. FCC_LIMIT channels; the
// benchmark runs one and two.
#define FCC_LIMIT 2

#endif  // JOV_BENCH_SHIM_SYSTEM_AUDIO_H
