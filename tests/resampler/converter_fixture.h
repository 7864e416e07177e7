// A converter with a work buffer of exactly the size the engine may use, so
// that the sanitizer builds catch any access outside it.
#ifndef JOV_TESTS_RESAMPLER_CONVERTER_FIXTURE_H
#define JOV_TESTS_RESAMPLER_CONVERTER_FIXTURE_H

#include <cstring>
#include <vector>

#include "jov_rate_convert.h"

namespace jovtest {

struct Converter {
    Converter(int inRate, int outRate, int frameLen, bool stereo, bool inInterleaved = false,
              bool outInterleaved = false)
        : buffer(static_cast<size_t>((stereo ? 28 : 14) * frameLen)) {
        std::memset(&state, 0, sizeof(state));
        rate_convert_config config;
        config.buffer = buffer.data();
        config.in_rate = inRate;
        config.out_rate = outRate;
        config.frame_len = static_cast<int16_t>(frameLen);
        config.stereo = stereo ? 1 : 0;
        config.in_interleaved = inInterleaved ? 1 : 0;
        config.out_interleaved = outInterleaved ? 1 : 0;
        rate_convert_init(&config, &state);
    }

    // Mono, or stereo with both channels in one interleaved buffer.
    int convert(const int16_t* in, int inCount, int16_t* out, int outRoom, int gain,
                int* consumed = nullptr) {
        rate_convert_io io;
        io.in_left = in;
        io.out_left = out;
        io.in_right = state.stereo ? in + 1 : nullptr;
        io.out_right = state.stereo ? out + 1 : nullptr;
        io.in_count = inCount;
        io.out_count = outRoom;
        const int written = rate_convert(&io, &state, gain);
        if (consumed != nullptr) *consumed = io.in_count;
        return written;
    }

    std::vector<int16_t> buffer;
    rate_convert_state state;
};

// The ratio-dependent parameters the engine derives for a rate pair.
inline rate_convert_state parametersFor(int inRate, int outRate, int frameLen = 128) {
    std::vector<int16_t> in(static_cast<size_t>(frameLen)), out(static_cast<size_t>(10 * frameLen)),
        hist(static_cast<size_t>(3 * frameLen));
    rate_conv_params params{};
    params.in_left = in.data();
    params.out_left = out.data();
    params.hist_left = hist.data();
    params.in_rate = inRate;
    params.out_rate = outRate;
    params.frame_len = static_cast<int16_t>(frameLen);
    params.first = 1;
    rate_convert_state state;
    std::memset(&state, 0, sizeof(state));
    rate_conv_init(&params, &state);
    state.hist_left = state.cur_left = state.src_left = state.dst_left = nullptr;
    return state;
}

}  // namespace jovtest

#endif  // JOV_TESTS_RESAMPLER_CONVERTER_FIXTURE_H
