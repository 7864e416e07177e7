// Queueing, channel folding and widening, format changes and the pointer
// overloads, at equal rates (no rate conversion).
#include <gtest/gtest.h>
#include <time.h>

#include <vector>

#include "fifo/fifo_test_support.h"
#include "jov_audio_fifo.h"
#include "support/log_capture.h"

namespace {

using fifotest::drain;
using Samples = std::vector<short>;

// The first read takes all of one push and half of the next, so the FIFO must remember how far
// into the second it got. The second read asks for more than is left and gets a short count.
TEST(AudioFifoQueue, ReadsTakeTheOldestSamplesAcrossChunks) {
    AudioFifo fifo;
    Samples a = {1, 2};
    Samples b = {3, 4};
    fifo.push(a.data(), 2);
    fifo.push(b.data(), 2);
    EXPECT_EQ(fifo.size(), 4u);

    Samples out(3, 0);
    ASSERT_EQ(fifo.read(out.data(), 3), 3u);
    EXPECT_EQ(out, (Samples{1, 2, 3}));
    out.assign(3, 0);
    ASSERT_EQ(fifo.read(out.data(), 3), 1u);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(fifo.size(), 0u);
}

TEST(AudioFifoQueue, ReadOfZeroAndReadOfEmptyReturnZero) {
    AudioFifo fifo;
    // The 77s are a marker: a read that returns 0 must leave the caller's buffer untouched.
    Samples out(4, 77);
    EXPECT_EQ(fifo.read(out.data(), 4), 0u);
    Samples a = {5};
    fifo.push(a.data(), 1);
    EXPECT_EQ(fifo.read(out.data(), 0), 0u);
    EXPECT_EQ(out, (Samples{77, 77, 77, 77}));
    EXPECT_EQ(fifo.size(), 1u);
}

TEST(AudioFifoQueue, EmptyPushesLeaveNoGapInTheStream) {
    AudioFifo fifo;
    Samples a = {1, 2, 3};
    Samples b = {4};
    fifo.push(a.data(), 3);
    // A push of no samples between two real ones must not end a read early or hide the 4 behind
    // it.
    fifo.push(a.data(), 0);
    fifo.push(b.data(), 1);
    fifo.push(b.data(), 0);
    EXPECT_EQ(fifo.size(), 4u);
    EXPECT_EQ(drain(fifo), (Samples{1, 2, 3, 4}));
    // The trailing empty chunk goes with a later read.
    Samples out(2, 0);
    EXPECT_EQ(fifo.read(out.data(), 2), 0u);
    EXPECT_EQ(fifo.size(), 0u);
}

// Pushes and reads of sizes around the copy's block of 8 samples, each read
// size against each push size: the stream comes out as it went in.
TEST(AudioFifoQueue, BlockSizesAroundTheCopyUnrollComeOutInOrder) {
    // The sizes also straddle 16, 32 and 128, and every push size meets every read size, 196
    // combinations in all.
    const unsigned int sizes[] = {1, 2, 7, 8, 9, 15, 16, 17, 31, 33, 127, 128, 129, 513};
    for (unsigned int pushSize : sizes) {
        for (unsigned int readSize : sizes) {
            AudioFifo fifo;
            // Three pushes per combination, so that reads also cross from one push into the next.
            Samples in(3 * pushSize);
            // The factor is odd, so no two of the at most 1539 samples share a value and any shift
            // or swap shows. Large indexes wrap around in 16 bits, which is harmless because the
            // output is compared with this same input.
            for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<short>(i * 37 - 1000);
            for (size_t at = 0; at < in.size(); at += pushSize) {
                Samples block(in.begin() + at, in.begin() + at + pushSize);
                fifo.push(block.data(), pushSize);
            }
            Samples out;
            Samples buf(readSize);
            while (unsigned int got = fifo.read(buf.data(), readSize)) {
                out.insert(out.end(), buf.begin(), buf.begin() + got);
            }
            ASSERT_EQ(out, in) << "pushes of " << pushSize << ", reads of " << readSize;
        }
    }
}

TEST(AudioFifoQueue, NullPointersChangeNothing) {
    AudioFifo fifo;
    Samples a = {9, 8};
    fifo.push(a.data(), 2);
    // The casts choose the overload, so each pointer type is tried with a null and a non-zero
    // count.
    fifo.push(static_cast<short*>(nullptr), 4);
    fifo.push(static_cast<char*>(nullptr), 4);
    fifo.push(static_cast<void*>(nullptr), 4);
    fifo.blockingPush(static_cast<short*>(nullptr), 4);
    // Calls the inner step directly, so null is tried there whatever the public overloads do with
    // it.
    AudioFifoTestPeer::pushInternal(fifo, nullptr, 4);
    EXPECT_EQ(fifo.size(), 2u);
    // A null read must also consume nothing: the 9 and 8 are still there for the drain below.
    EXPECT_EQ(fifo.read(static_cast<short*>(nullptr), 2), 0u);
    EXPECT_EQ(drain(fifo), (Samples{9, 8}));
}

TEST(AudioFifoQueue, PointerOverloadsCountSamplesNotBytes) {
    AudioFifo fifo;
    Samples a = {10, -20, 30, -40};
    fifo.push(reinterpret_cast<char*>(a.data()), 4);
    fifo.push(static_cast<void*>(a.data()), 2);
    // Counts taken as bytes would have stored 2 + 1 = 3 samples instead of 4 + 2 = 6.
    EXPECT_EQ(fifo.size(), 6u);

    Samples out(6, 0);
    EXPECT_EQ(fifo.read(reinterpret_cast<char*>(out.data()), 3), 3u);
    EXPECT_EQ(fifo.read(static_cast<void*>(out.data() + 3), 3), 3u);
    EXPECT_EQ(out, (Samples{10, -20, 30, -40, 10, -20}));
}

TEST(AudioFifoQueue, StereoToMonoHalvesEachChannelBeforeSumming) {
    AudioFifo fifo;
    fifo.setInputFormat(8000, 2);
    // Halving truncates toward zero in each channel: 3 and 3 give 1 + 1 = 2, not 3; -3 and -3 give
    // -2; 32767 twice gives 16383 + 16383 = 32766. The unpaired 5 is dropped, so 7 samples fold to
    // 3.
    Samples in = {3, 3, -3, -3, 32767, 32767, 5};
    fifo.push(in.data(), 7);
    EXPECT_EQ(fifo.size(), 3u);
    // The folded samples are written over the caller's buffer.
    EXPECT_EQ(Samples(in.begin(), in.begin() + 3), (Samples{2, -2, 32766}));
    EXPECT_EQ(drain(fifo), (Samples{2, -2, 32766}));
}

TEST(AudioFifoQueue, StereoToMonoOfExtremes) {
    AudioFifo fifo;
    fifo.setInputFormat(8000, 2);
    // Halving first keeps the sum within 16 bits: -16384 - 16384 = -32768 just fits, and 16383 -
    // 16384 = -1. A lone 1 or -1 halves to 0, so the last two pairs are silent.
    Samples in = {-32768, -32768, 32767, -32768, -1, 1, -1, -1};
    fifo.push(in.data(), 8);
    EXPECT_EQ(drain(fifo), (Samples{-32768, -1, 0, 0}));
}

TEST(AudioFifoQueue, MonoToStereoDoublesEverySample) {
    AudioFifo fifo;
    fifo.setOutputFormat(8000, 2);
    Samples in = {7, 8};
    fifo.push(in.data(), 2);
    // The size is in samples as the reader will get them: two pushed mono samples count as four.
    EXPECT_EQ(fifo.size(), 4u);
    Samples out(4, 0);
    EXPECT_EQ(fifo.read(out.data(), 4), 4u);
    EXPECT_EQ(out, (Samples{7, 7, 8, 8}));
}

TEST(AudioFifoQueue, MonoToStereoOddReadReturnsWholePairsOnly) {
    AudioFifo fifo;
    fifo.setOutputFormat(8000, 2);
    Samples in = {7, 8};
    fifo.push(in.data(), 2);
    Samples out(3, 0);
    // The request is rounded down to a whole pair, so the third slot keeps its 0.
    EXPECT_EQ(fifo.read(out.data(), 3), 2u);
    EXPECT_EQ(out, (Samples{7, 7, 0}));
    // A request for one sample rounds down to none and takes nothing, so 0 here doesn't mean
    // empty: the pair of 8s is still queued.
    EXPECT_EQ(fifo.read(out.data(), 1), 0u);
    EXPECT_EQ(fifo.size(), 2u);
    EXPECT_EQ(drain(fifo), (Samples{8, 8}));
}

TEST(AudioFifoQueue, StereoBothWaysIsStoredAsPushed) {
    AudioFifo fifo;
    fifo.setInputFormat(8000, 2);
    fifo.setOutputFormat(8000, 2);
    Samples in = {1, -1, 2, -2, 3};
    // With equal channel counts nothing is paired up, so the odd fifth sample is kept, unlike when
    // folding to mono.
    fifo.push(in.data(), 5);
    EXPECT_EQ(fifo.size(), 5u);
    EXPECT_EQ(drain(fifo), in);
}

TEST(AudioFifoQueue, WideningStepHandlesLongRunsInPlace) {
    AudioFifo fifo;
    Samples buf(2 * 513, 0);
    for (int i = 0; i < 513; ++i) buf[i] = static_cast<short>(i - 256);
    unsigned int count = static_cast<unsigned int>(buf.size());
    // The count passed is that of the widened result, with the 513 mono samples in the first half
    // of the buffer. Widening in place from the front would destroy input: the first pair fills
    // slots 0 and 1, and slot 1 holds the next mono sample.
    fifo.mono2stereo(buf.data(), count);
    ASSERT_EQ(count, 1026u);
    for (int i = 0; i < 513; ++i) {
        ASSERT_EQ(buf[2 * i], i - 256) << i;
        ASSERT_EQ(buf[2 * i + 1], i - 256) << i;
    }
}

struct FormatChange {
    const char* name;
    bool input;  // which side the second call changes
    unsigned int rate;
    unsigned int channels;
    // Whether the queued samples must survive the second call.
    bool keeps;
};

class AudioFifoFormatChange : public ::testing::TestWithParam<FormatChange> {};

// Both sides start at 16000 Hz mono with four samples queued; then one setter is called again.
// Samples stored for the old format must be gone as soon as the setter returns, without a read.
TEST_P(AudioFifoFormatChange, SameValuesKeepQueuedSamplesOtherValuesDiscardThem) {
    const FormatChange& c = GetParam();
    AudioFifo fifo;
    fifo.setInputFormat(16000, 1);
    fifo.setOutputFormat(16000, 1);
    Samples in = {1, 2, 3, 4};
    fifo.push(in.data(), 4);
    if (c.input) {
        fifo.setInputFormat(c.rate, c.channels);
    } else {
        fifo.setOutputFormat(c.rate, c.channels);
    }
    if (c.keeps) {
        EXPECT_EQ(drain(fifo), in);
    } else {
        EXPECT_EQ(fifo.size(), 0u);
    }
}

// Each discarding case changes one value on one side only, so a failure points at the comparison
// that missed it.
INSTANTIATE_TEST_SUITE_P(Cases, AudioFifoFormatChange,
                         ::testing::Values(FormatChange{"InputSame", true, 16000, 1, true},
                                           FormatChange{"OutputSame", false, 16000, 1, true},
                                           FormatChange{"InputRate", true, 8000, 1, false},
                                           FormatChange{"OutputRate", false, 48000, 1, false},
                                           FormatChange{"InputChannels", true, 16000, 2, false},
                                           FormatChange{"OutputChannels", false, 16000, 2, false}),
                         [](const ::testing::TestParamInfo<FormatChange>& c) {
                             // GoogleTest builds the test's name from this, so the names must be
                             // unique and hold only letters, digits and underscores.
                             return c.param.name;
                         });

TEST(AudioFifoQueue, FormatChangeSetsTheConverterUpEvenAtEqualRates) {
    AudioFifo fifo;
    EXPECT_FALSE(AudioFifoTestPeer::hasSrcBuffer(fifo));
    // Only the channel count changes here, yet the converter's buffer must appear; clear() must
    // then release it.
    fifo.setInputFormat(8000, 2);
    EXPECT_TRUE(AudioFifoTestPeer::hasSrcBuffer(fifo));
    fifo.clear();
    EXPECT_FALSE(AudioFifoTestPeer::hasSrcBuffer(fifo));
}

TEST(AudioFifoQueue, ScratchSizeFollowsTheRateRatio) {
    AudioFifo fifo;
    // The expected room is the count times the whole part of output rate over input rate, plus
    // one: 160 * (1 + 1) = 320 at equal rates, 160 * (6 + 1) from 8000 to 48000, and 441 * (1 + 1)
    // from 44100 to 48000.
    EXPECT_EQ(AudioFifoTestPeer::inputScratchSampleSize(fifo, 160), 320u);
    fifo.setOutputFormat(48000, 1);
    EXPECT_EQ(AudioFifoTestPeer::inputScratchSampleSize(fifo, 160), 160u * 7);
    fifo.setInputFormat(44100, 1);
    EXPECT_EQ(AudioFifoTestPeer::inputScratchSampleSize(fifo, 441), 441u * 2);
    // An input rate of zero must give no room rather than a division by zero.
    fifo.setInputFormat(0, 1);
    EXPECT_EQ(AudioFifoTestPeer::inputScratchSampleSize(fifo, 10), 0u);
}

double seconds(const timespec& t) { return t.tv_sec + t.tv_nsec / 1e9; }

double now(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return seconds(t);
}

// The deadline is one second ahead on the monotonic clock, the clock the
// condition variables wait on. On a running machine the wall clock is decades
// ahead of the monotonic one, so a deadline taken from it can't pass.
TEST(AudioFifoQueue, WaitDeadlineIsOneSecondAheadOnTheMonotonicClock) {
    AudioFifo fifo;
    // Clock readings on both sides of the call bracket the moment the deadline was computed, so
    // the test doesn't depend on how long the call took.
    const double before = now(CLOCK_MONOTONIC);
    const timespec deadline = AudioFifoTestPeer::newWaitDeadline(fifo);
    const double after = now(CLOCK_MONOTONIC);
    // The deadline holds whole microseconds, so it can fall just short: a start at 5.0000009 s may
    // give 6.000000 s. The slack of one microsecond allows for that.
    EXPECT_GE(seconds(deadline), before + 1.0 - 1e-6);
    EXPECT_LE(seconds(deadline), after + 1.0 + 1e-6);
    // A timed wait rejects a nanosecond part of a full second or more as invalid, so any overflow
    // must have been carried into the seconds.
    EXPECT_LT(deadline.tv_nsec, 1000000000L);
    EXPECT_EQ(deadline.tv_nsec % 1000, 0);
    // The deadline handed back must also be the one the FIFO holds.
    EXPECT_TRUE(fifotest::sameTime(deadline, AudioFifoTestPeer::waitDeadline(fifo)));
}

}  // namespace
