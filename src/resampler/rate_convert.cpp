// Streaming conversion: rate_convert takes and returns blocks of any size,
// keeping a partly gathered input frame and undelivered output between calls;
// rate_conv converts one full frame; the copy helpers move samples between the
// caller's buffers, the frame buffers and the history windows.
#include <string.h>

#include "jov_rate_convert.h"
#include "resampler/engine_formats.h"
#include "resampler/kernels/resample_kernels.h"

extern "C" void src_copy(const int16_t* src, int16_t* dst, int32_t n) {
    // memmove gives the result of an ascending one-by-one copy whenever dst
    // lies before src, which the history shift relies on.
    if (n > 0) memmove(dst, src, sizeof(int16_t) * static_cast<size_t>(n));
}

namespace {

// One sample at a time in ascending order; fixed strides let the compiler
// vectorise each form.
template <size_t kSrcStride, size_t kDstStride>
void copyStrided(const int16_t* src, int16_t* dst, size_t n) {
    for (size_t i = 0; i < n; ++i) dst[i * kDstStride] = src[i * kSrcStride];
}

// The streaming layer's copies between the caller's buffers and its own frame
// buffers, which never overlap: blocks of 8 that the compiler turns into
// vector loads, shuffles and stores, then the rest one by one.
template <size_t kSrcStride, size_t kDstStride>
void copyApart(const int16_t* __restrict src, int16_t* __restrict dst, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        for (size_t j = 0; j < 8; ++j) dst[(i + j) * kDstStride] = src[(i + j) * kSrcStride];
    }
    for (; i < n; ++i) dst[i * kDstStride] = src[i * kSrcStride];
}

// One channel between the caller's buffers and the frame buffers, as
// src_copy_interleaved copies it.
void copyChannel(const jov::resampler::StreamCopies& copies, const int16_t* src, int16_t* dst,
                 int32_t n, int32_t srcInterleaved, int32_t dstInterleaved) {
    const size_t count = static_cast<size_t>(n);
    if (srcInterleaved == 1) {
        if (dstInterleaved == 1) {
            copyApart<2, 2>(src, dst, count);
        } else {
            copyApart<2, 1>(src, dst, count);
        }
    } else if (dstInterleaved == 1) {
        copyApart<1, 2>(src, dst, count);
    } else {
        copies.copy(src, dst, count);
    }
}

// Both channels of one interleaved block (right = left + 1) split into two
// frame buffers, or merged from them, in one pass: blocks of 8 frames that
// the compiler turns into two vector loads and shuffles, or shuffles and two
// vector stores.
void splitPairs(const int16_t* __restrict src, int16_t* __restrict left, int16_t* __restrict right,
                size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        for (size_t j = 0; j < 8; ++j) {
            left[i + j] = src[2 * (i + j)];
            right[i + j] = src[2 * (i + j) + 1];
        }
    }
    for (; i < n; ++i) {
        left[i] = src[2 * i];
        right[i] = src[2 * i + 1];
    }
}

void mergePairs(const int16_t* __restrict left, const int16_t* __restrict right,
                int16_t* __restrict dst, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        for (size_t j = 0; j < 8; ++j) {
            dst[2 * (i + j)] = left[i + j];
            dst[2 * (i + j) + 1] = right[i + j];
        }
    }
    for (; i < n; ++i) {
        dst[2 * i] = left[i];
        dst[2 * i + 1] = right[i];
    }
}

void moveSamples(const int16_t* src, int16_t* dst, size_t n) {
    src_copy(src, dst, static_cast<int32_t>(n));
}

// The portable copies; a vector kernel may bring its own (see
// resample_kernels.h).
const jov::resampler::StreamCopies kPortableCopies{moveSamples, splitPairs, mergePairs};

// The copies of the kernel variant resample_mono and resample_stereo run.
const jov::resampler::StreamCopies& streamCopies() {
    const jov::resampler::StreamCopies* own = jov::resampler::preferredKernel().copies;
    return own != nullptr ? *own : kPortableCopies;
}

// Two channels from the caller's input into the frame buffers.
void gatherChannels(const jov::resampler::StreamCopies& copies, const int16_t* inLeft,
                    const int16_t* inRight, int16_t* left, int16_t* right, int32_t n,
                    int32_t interleaved) {
    if (interleaved == 1 && inRight == inLeft + 1) {
        copies.split(inLeft, left, right, static_cast<size_t>(n));
        return;
    }
    copyChannel(copies, inLeft, left, n, interleaved, 0);
    copyChannel(copies, inRight, right, n, interleaved, 0);
}

// Two channels from the output buffers into the caller's output.
void deliverChannels(const jov::resampler::StreamCopies& copies, const int16_t* left,
                     const int16_t* right, int16_t* outLeft, int16_t* outRight, int32_t n,
                     int32_t interleaved) {
    if (interleaved == 1 && outRight == outLeft + 1) {
        copies.merge(left, right, outLeft, static_cast<size_t>(n));
        return;
    }
    copyChannel(copies, left, outLeft, n, 0, interleaved);
    copyChannel(copies, right, outRight, n, 0, interleaved);
}

// The history step of a frame: the window moves left by one frame and the new
// frame becomes its newest third. In the streaming layer's work buffer the
// input frame follows the window, so one move of 3L samples does both.
void appendFrame(const jov::resampler::StreamCopies& copies, int16_t* hist, const int16_t* frame,
                 int32_t L) {
    const size_t kept = static_cast<size_t>((jov::resampler::kHistoryFrames - 1) * L);
    const size_t frameLen = static_cast<size_t>(L);
    if (frame == hist + jov::resampler::kHistoryFrames * L) {
        copies.copy(hist + L, hist, kept + frameLen);
        return;
    }
    copies.copy(hist + L, hist, kept);
    copies.copy(frame, hist + kept, frameLen);
}

}  // namespace

extern "C" void src_copy_interleaved(const int16_t* src, int16_t* dst, uint32_t n,
                                     int32_t src_interleaved, int16_t dst_interleaved) {
    if (src_interleaved == 1) {
        if (dst_interleaved == 1) {
            copyStrided<2, 2>(src, dst, n);
        } else {
            copyStrided<2, 1>(src, dst, n);
        }
    } else if (dst_interleaved == 1) {
        copyStrided<1, 2>(src, dst, n);
    } else {
        copyStrided<1, 1>(src, dst, n);
    }
}

extern "C" int32_t rate_conv(const rate_conv_params* params, rate_convert_state* state,
                             int32_t gain) {
    const int32_t L = params->frame_len;
    if (params->first == 1) {
        // The first frame only primes the history: it becomes the newest third
        // of windows that are otherwise silent.
        rate_conv_init(params, state);
        src_copy(state->src_left, state->hist_left + 2 * L, L);
        if (params->stereo == 1) src_copy(state->src_right, state->hist_right + 2 * L, L);
        return 0;
    }

    state->src_left = params->in_left;
    state->src_right = params->in_right;
    state->dst_left = params->out_left;
    state->dst_right = params->out_right;
    state->out_gain = static_cast<int16_t>(
        (static_cast<int32_t>(state->base_gain) * static_cast<int16_t>(gain)) >>
        jov::resampler::kStreamGainShift);

    const jov::resampler::StreamCopies& copies = streamCopies();
    appendFrame(copies, state->hist_left, state->src_left, L);
    if (params->stereo == 1) {
        appendFrame(copies, state->hist_right, state->src_right, L);
        return resample_stereo(state);
    }
    return resample_mono(state);
}

extern "C" int32_t rate_convert(rate_convert_io* io, rate_convert_state* state, int32_t gain) {
    const int32_t L = state->frame_len;
    const bool stereo = state->stereo != 0;
    const int inStep = state->in_interleaved == 1 ? 2 : 1;
    const int outStep = state->out_interleaved == 1 ? 2 : 1;

    int32_t avail = io->in_count;
    int32_t want = io->out_count;
    int32_t inOff = 0;  // offsets into the caller's buffers, in samples
    int32_t outOff = 0;

    const jov::resampler::StreamCopies& copies = streamCopies();
    rate_conv_params params;
    params.in_left = state->frame_in_left;
    params.out_left = state->frame_out_left;
    params.hist_left = state->hist_left;
    params.in_right = state->frame_in_right;
    params.out_right = state->frame_out_right;
    params.hist_right = state->hist_right;
    params.in_rate = state->in_rate;
    params.out_rate = state->out_rate;
    params.frame_len = state->frame_len;
    params.first = 0;
    params.stereo = state->stereo;

    // Deliver, then gather, then convert: pending output always goes out before
    // new input is taken, and no input is taken while output remains pending.
    while (want != 0) {
        if (state->out_pending != 0) {
            const int32_t n = state->out_pending < want ? state->out_pending : want;
            if (stereo) {
                deliverChannels(copies, state->frame_out_left + state->out_read,
                                state->frame_out_right + state->out_read, io->out_left + outOff,
                                io->out_right + outOff, n, state->out_interleaved);
            } else {
                copyChannel(copies, state->frame_out_left + state->out_read, io->out_left + outOff,
                            n, 0, state->out_interleaved);
            }
            want -= n;
            outOff += n * outStep;
            state->out_pending -= n;
            state->out_read += n;
        }
        if (avail == 0) break;
        if (state->out_pending != 0) continue;

        const int32_t room = L - state->frame_fill;
        const int32_t n = avail < room ? avail : room;
        if (stereo) {
            gatherChannels(copies, io->in_left + inOff, io->in_right + inOff,
                           state->frame_in_left + state->frame_fill,
                           state->frame_in_right + state->frame_fill, n, state->in_interleaved);
        } else {
            copyChannel(copies, io->in_left + inOff, state->frame_in_left + state->frame_fill, n,
                        state->in_interleaved, 0);
        }
        avail -= n;
        state->frame_fill += n;
        inOff += n * inStep;

        if (state->frame_fill == L) {
            params.first = state->first_frame != 0 ? 1 : 0;
            state->first_frame = 0;
            const int32_t produced = rate_conv(&params, state, gain);
            state->frame_fill = 0;
            state->out_read = 0;
            state->out_pending = produced;
        }
    }

    io->out_count -= want;
    io->in_count -= avail;
    return io->out_count;
}
