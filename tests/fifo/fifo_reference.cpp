/*
 * Works out the output that a signal pushed through the FIFO should give. expectedOutput folds
 * first, converts next and widens last, so the engine runs on two channels only when both ends are
 * stereo. Each conversion builds its own work buffer and state, so nothing carries over from one
 * signal to the next.
 */
#include "fifo/fifo_reference.h"

#include <stddef.h>

#include "jov_rate_convert.h"

namespace fifotest {
namespace {
constexpr int kFrameLen = 128;
constexpr int kWorkBuffer = 28 * kFrameLen;
constexpr int kGain = 1626;
}  // namespace

Samples fold(const Samples& stereo) {
    Samples mono(stereo.size() / 2);
    for (size_t i = 0; i < mono.size(); ++i) {
        // Halving before adding keeps the sum within a short, but each half drops its own
        // remainder: 3 and 3 give 1 + 1 = 2.
        mono[i] = static_cast<short>(stereo[2 * i] / 2 + stereo[2 * i + 1] / 2);
    }
    return mono;
}

Samples widen(const Samples& mono) {
    Samples stereo;
    stereo.reserve(2 * mono.size());
    for (short s : mono) {
        stereo.push_back(s);
        stereo.push_back(s);
    }
    return stereo;
}

Samples convertWhole(const Samples& in, unsigned int inRate, unsigned int outRate, bool stereo) {
    const int channels = stereo ? 2 : 1;
    const int frames = static_cast<int>(in.size()) / channels;
    std::vector<int16_t> work(kWorkBuffer, 0);
    rate_convert_config config{};
    config.buffer = work.data();
    config.in_rate = static_cast<int32_t>(inRate);
    config.out_rate = static_cast<int32_t>(outRate);
    config.frame_len = kFrameLen;
    config.stereo = stereo ? 1 : 0;
    config.in_interleaved = config.stereo;
    config.out_interleaved = config.stereo;
    rate_convert_state state{};
    rate_convert_init(&config, &state);

    // Counted in frames, with 4096 spare: 480 frames from 48000 to 16000 get 160 + 4096. The
    // product is taken in long long so that it can't overflow an int; inRate must not be zero.
    const int room = static_cast<int>(static_cast<long long>(frames) * outRate / inRate) + 4096;
    Samples out(static_cast<size_t>(room) * channels);
    rate_convert_io io{};
    io.in_left = in.data();
    io.in_right = stereo ? in.data() + 1 : nullptr;
    io.out_left = out.data();
    io.out_right = stereo ? out.data() + 1 : nullptr;
    io.in_count = frames;
    io.out_count = room;
    rate_convert(&io, &state, kGain);
    // out_count went in as the room and comes back as the frames written.
    out.resize(static_cast<size_t>(io.out_count) * channels);
    return out;
}

Samples expectedOutput(const Samples& in, unsigned int inRate, unsigned int inChannels,
                       unsigned int outRate, unsigned int outChannels) {
    const bool folds = inChannels == 2 && outChannels == 1;
    const bool widens = inChannels == 1 && outChannels == 2;
    const bool stereo = inChannels == 2 && outChannels == 2;
    Samples stored = folds ? fold(in) : in;
    if (inRate != outRate) stored = convertWhole(stored, inRate, outRate, stereo);
    return widens ? widen(stored) : stored;
}

}  // namespace fifotest
