// AudioFifo's format conversion steps: channel folding and widening, and rate
// conversion through the engine.
//
// Rate conversion always writes into the scratch buffer, never over the
// caller's samples: the engine delivers a frame's output as soon as the frame
// is complete, which can be before the rest of the push has been read. The
// scratch buffer is sized so that one engine call takes the whole push and
// delivers everything it converts (conversion_bounds.h); nothing is left
// behind in the engine but its partial frame.
#include <stdint.h>
#include <string.h>

#include <algorithm>

#include "common/jov_log.h"
#include "fifo/conversion_bounds.h"
#include "fifo/fifo_counters.h"
#include "fifo/fifo_texts.h"
#include "fifo/refusal_log.h"
#include "fifo/sample_alloc.h"
#include "jov_audio_fifo.h"

using jov::fifoconv::kFrameLen;

void AudioFifo::srcInit() {
    if (srcBuffer == nullptr) {
        srcBuffer = jov::allocSamples(jov::fifoconv::kWorkBufferSamples);
        if (srcBuffer == nullptr) {
            JOV_LOGE(jov::fifo::kTag, jov::fifo::kHistoryAllocFailed);
            return;
        }
    }
    const int16_t stereo = (inputChannels == 2 && outputChannels == 2) ? 1 : 0;
    srcConfig.buffer = srcBuffer;
    srcConfig.in_rate = static_cast<int32_t>(inputRate);
    srcConfig.out_rate = static_cast<int32_t>(outputRate);
    srcConfig.frame_len = kFrameLen;
    srcConfig.stereo = stereo;
    srcConfig.in_interleaved = stereo;
    srcConfig.out_interleaved = stereo;
    // Rates the converter can't be set up with are never converted either. A
    // pair passed on the way between two formats is not an error: only a push
    // that needs an unsupported conversion is (convertRate).
    if (jov::fifoconv::ratesValid(inputRate, outputRate)) rate_convert_init(&srcConfig, &srcState);
}

void AudioFifo::stereo2mono(short* samples, unsigned int& count) {
    count /= 2;
    for (unsigned int i = 0; i < count; ++i) {
        samples[i] = static_cast<short>(samples[2 * i] / 2 + samples[2 * i + 1] / 2);
    }
}

void AudioFifo::mono2stereo(short* samples, unsigned int& count) {
    count &= ~1u;
    // From the end, so that no mono sample is overwritten before it is copied.
    for (unsigned int k = count / 2; k > 0; --k) {
        const short s = samples[k - 1];
        samples[2 * k - 1] = s;
        samples[2 * k - 2] = s;
    }
}

void AudioFifo::downsample(short* samples, unsigned int& count) {
    // Output room no larger than the input, so that the result fits where the
    // input was; what the engine can't deliver stays pending in it.
    short* converted = samples;
    convertRateWithin(converted, count, count);
    if (count > 0) memcpy(samples, converted, count * sizeof(short));
}

void AudioFifo::upsample(short*& samples, unsigned int& count) { convertRate(samples, count); }

unsigned int AudioFifo::getInputScratchSampleSize(unsigned int count) const {
    if (inputRate == 0) return 0;
    return count * (outputRate / inputRate + 1);
}

bool AudioFifo::reserveScratch(unsigned long long samples) {
    if (scratchBuffer != nullptr && scratchCapacity >= samples) return true;
    jov::freeSamples(scratchBuffer);
    scratchBuffer = samples <= UINT32_MAX ? jov::allocSamples(samples) : nullptr;
    if (scratchBuffer == nullptr) {
        JOV_LOGE(jov::fifo::kTag, jov::fifo::kScratchAllocFailed);
        return false;
    }
    scratchCapacity = static_cast<unsigned int>(samples);
    return true;
}

void AudioFifo::convertRate(short*& samples, unsigned int& count) {
    convertRateWithin(samples, count, UINT32_MAX);
}

// Converts into the scratch buffer; a push that can't be converted (ratio out
// of the engine's range, a buffer that can't be allocated) is dropped: count
// becomes 0 and nothing is read from or written to a missing buffer.
void AudioFifo::convertRateWithin(short*& samples, unsigned int& count, unsigned int maxOutput) {
    if (!jov::fifoconv::ratioSupported(inputRate, outputRate)) {
        jov::fifo::countFifo(this, jov::fifo::FifoCount::kRefusedPushes);
        if (jov::fifo::firstRefusal(this)) {
            JOV_LOGE(jov::fifo::kTag, jov::fifo::kUnsupportedRatio, inputRate, outputRate);
        }
        count = 0;
        return;
    }
    if (srcBuffer == nullptr) {
        srcInit();  // after a clear, or a set-up that failed to allocate
        if (srcBuffer == nullptr) {
            count = 0;
            return;
        }
    }
    // In stereo mode the engine walks both channels of the interleaved buffers
    // with stride 2 and counts per channel; an odd last sample has no partner.
    const unsigned int channels = srcConfig.stereo == 1 ? 2 : 1;
    const uint64_t input = count / channels;
    const uint64_t room = std::min<uint64_t>(
        maxOutput / channels,
        jov::fifoconv::outputRoomPerChannel(srcState, inputRate, outputRate, input));
    if (room == 0) {  // no room: the engine would take nothing
        count = 0;
        return;
    }
    // Reserved for the push's worst phase, so that the buffer settles at the
    // first push of a size instead of growing whenever a frame boundary
    // falls so as to yield one more output than before.
    const uint64_t reserved =
        std::max<uint64_t>(room, jov::fifoconv::pushRoomPerChannel(inputRate, outputRate, input));
    if (input > INT32_MAX || room > INT32_MAX || !reserveScratch(reserved * channels)) {
        count = 0;
        return;
    }
    srcIo.in_left = samples;
    srcIo.out_left = scratchBuffer;
    srcIo.in_right = channels == 2 ? samples + 1 : nullptr;
    srcIo.out_right = channels == 2 ? scratchBuffer + 1 : nullptr;
    srcIo.in_count = static_cast<int32_t>(input);
    srcIo.out_count = static_cast<int32_t>(room);
    rate_convert(&srcIo, &srcState, jov::fifoconv::kGain);
    samples = scratchBuffer;
    count = static_cast<unsigned int>(srcIo.out_count) * channels;
}
