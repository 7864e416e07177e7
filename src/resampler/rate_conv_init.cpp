// Converter set-up: carving the work buffer (rate_convert_init) and the
// ratio-dependent parameters computed on the first full frame (rate_conv_init).
#include <assert.h>
#include <math.h>
#include <string.h>

#include "jov_rate_convert.h"

namespace {

// Work buffer regions, in frames of L samples from the start of the buffer.
constexpr int kHistLeftAt = 0;
constexpr int kFrameInLeftAt = 3;
constexpr int kFrameOutLeftAt = 4;
constexpr int kHistRightAt = 14;
constexpr int kFrameInRightAt = 17;
constexpr int kFrameOutRightAt = 18;

constexpr int32_t kPhaseOne = 1 << 25;  // one input sample period in Q25

// Cut-off and gain for up-sampling: 0.9 of the input Nyquist frequency.
constexpr int32_t kUpFilterStep = 461;
constexpr int16_t kUpBaseGain = 29491;

}  // namespace

extern "C" void rate_convert_init(const rate_convert_config* config, rate_convert_state* state) {
    assert(config->in_rate > 0 && config->out_rate > 0);
    assert(config->frame_len >= 16 && 3 * config->frame_len <= 32767);

    const int L = config->frame_len;
    state->frame_fill = 0;
    state->out_pending = 0;
    state->out_read = 0;

    state->in_rate = config->in_rate;
    state->out_rate = config->out_rate;
    state->frame_len = config->frame_len;
    state->stereo = config->stereo;
    state->first_frame = 1;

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
    state->frame_len = params->frame_len;

    state->hist_left = params->hist_left;
    memset(state->hist_left, 0, sizeof(int16_t) * 3 * L);
    state->cur_left = state->hist_left + L;
    state->src_left = params->in_left;
    state->dst_left = params->out_left;
    if (params->stereo == 1) {
        state->hist_right = params->hist_right;
        memset(state->hist_right, 0, sizeof(int16_t) * 3 * L);
        state->cur_right = state->hist_right + L;
        state->src_right = params->in_right;
        state->dst_right = params->out_right;
    }

    state->phase = 0;
    state->in_pos = 0;
    state->coeffs = interp_filt;

    // The input advance per output, in single precision: the quantised form of
    // in/out that every output position follows. Scaling by 2^25 is exact.
    const float ratio = static_cast<float>(params->in_rate) / static_cast<float>(params->out_rate);
    state->phase_inc_int = static_cast<int16_t>(ratio);
    const float frac = ratio - static_cast<float>(state->phase_inc_int);
    state->phase_inc_frac = static_cast<int32_t>(frac * 512.0f * 65536.0f);

    if (params->in_rate < params->out_rate) {
        state->filter_step = kUpFilterStep;
        state->base_gain = kUpBaseGain;
    } else {
        // Cut-off c at 0.9 of the output Nyquist frequency, as a fraction of the
        // input's. Reading the table at stride c * 512 stretches the prototype
        // by 1/c; base_gain = c (Q15) cancels the DC gain of about 1/c.
        const float q = static_cast<float>(params->out_rate) / static_cast<float>(params->in_rate);
        const float c = q * 0.9f;
        state->base_gain = static_cast<int16_t>(floor(static_cast<double>(c) * 32768.0 + 0.5));
        state->filter_step = static_cast<int32_t>(floor(static_cast<double>(c) * 512.0 + 0.5));
    }

    const int taps = RATE_CONVERT_FILTER_LEN / state->filter_step;
    state->tap_groups = static_cast<int16_t>(taps / 8);
    state->tap_rem = static_cast<int16_t>(taps - 8 * state->tap_groups);

    // Limits the kernels rely on; outside them the engine's results are undefined.
    assert(taps <= L);
    assert(RATE_CONVERT_FILTER_LEN % state->filter_step != 0);
    assert(state->phase_inc_frac >= 0 && state->phase_inc_frac < kPhaseOne);
    (void)kPhaseOne;
}
