// Converter set-up: carving the work buffer (rate_convert_init) and the
// ratio-dependent parameters computed on the first full frame (rate_conv_init).
#include <assert.h>
#include <string.h>

#include "jov_rate_convert.h"
#include "resampler/engine_formats.h"

using namespace jov::resampler;

// Set-up runs in two steps that share the state. The first resets the fill and drain counters and
// points the history, input and output areas into the caller's buffer, without clearing any
// samples. The second zeroes the history, places the read position in it and stores the
// rate-dependent steps and filter shape that the kernels read.
extern "C" void rate_convert_init(const rate_convert_config* config, rate_convert_state* state) {
    assert(config->in_rate > 0 && config->out_rate > 0);
    assert(config->frame_len >= kMinFrameLen && config->frame_len <= kMaxFrameLen);

    const int L = config->frame_len;
    state->frame_fill = 0;
    state->out_pending = 0;
    state->out_read = 0;

    state->in_rate = config->in_rate;
    state->out_rate = config->out_rate;
    state->frame_len = config->frame_len;
    state->stereo = config->stereo;
    state->first_frame = 1;

    // The offsets count whole frames, so each area's start scales with L.
    state->hist_left = config->buffer + kHistLeftAt * L;
    state->frame_in_left = config->buffer + kFrameInLeftAt * L;
    state->frame_out_left = config->buffer + kFrameOutLeftAt * L;

    if (config->stereo == 1) {
        state->hist_right = config->buffer + kHistRightAt * L;
        state->frame_in_right = config->buffer + kFrameInRightAt * L;
        state->frame_out_right = config->buffer + kFrameOutRightAt * L;
        state->in_interleaved = config->in_interleaved;
        state->out_interleaved = config->out_interleaved;
    } else {
        // Channel-1 pointers keep whatever they held: one channel never uses them.
        state->in_interleaved = 0;
        state->out_interleaved = 0;
    }
}

extern "C" void rate_conv_init(const rate_conv_params* params, rate_convert_state* state) {
    const int L = params->frame_len;
    const size_t historyBytes = sizeof(int16_t) * kHistoryFrames * L;
    state->frame_len = params->frame_len;

    state->hist_left = params->hist_left;
    memset(state->hist_left, 0, historyBytes);
    // Starting one frame in leaves L zeroed samples behind the cursor, which the first outputs'
    // backward taps read as silence.
    state->cur_left = state->hist_left + L;
    state->src_left = params->in_left;
    state->dst_left = params->out_left;
    if (params->stereo == 1) {
        state->hist_right = params->hist_right;
        memset(state->hist_right, 0, historyBytes);
        state->cur_right = state->hist_right + L;
        state->src_right = params->in_right;
        state->dst_right = params->out_right;
    }

    // Phase 0 at position 0 puts the first output exactly on the first input sample, so it takes
    // the centre term.
    state->phase = 0;
    state->in_pos = 0;
    state->coeffs = interp_filt;

    // Limits the kernels rely on; outside them the engine's results are undefined.
    assert(conversionSupported(params->in_rate, params->out_rate, L));
    const ConversionParams p = conversionParamsFor(params->in_rate, params->out_rate);
    // The input advance per output is split into whole samples and a fraction of kPhaseOne: 3 : 2
    // advances 1.5 samples, giving 1 and kPhaseOne / 2.
    state->phase_inc_int = p.phaseIncInt;
    state->phase_inc_frac = p.phaseIncFrac;
    state->filter_step = p.filterStep;
    state->base_gain = p.baseGain;
    // Taps per side are kGroupTaps * tap_groups + tap_rem, as planClass recombines them.
    state->tap_groups = p.tapGroups;
    state->tap_rem = p.tapRem;
}
