// Pushes that need conversion when the converter's buffers can't be had, or
// when the rates are beyond what it can convert: the push is dropped with a
// message, nothing touches a missing buffer, and the FIFO stays usable.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "fifo/fifo_reference.h"
#include "fifo/fifo_test_support.h"
#include "fifo/refusal_log.h"
#include "fifo/sample_alloc.h"
#include "jov_audio_fifo.h"
#include "support/log_capture.h"

namespace {

using fifotest::convertWhole;
using fifotest::drain;
using fifotest::Samples;

const char kTag[] = "AudioFifo";
const char kHistoryFailed[] = "Failed to allocate memory for sample rate converter. Die.\n";
const char kScratchFailed[] = "Unable to allocate scratch buffer for upsampling";

Samples ramp(size_t n) {
    Samples s(n);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<short>(i * 97 % 20001 - 10000);
    return s;
}

int refusalsLogged() {
    int n = 0;
    for (const std::string& text : jovtest::loggedTexts(kTag)) {
        n += text.find("Unsupported sample rate conversion") != std::string::npos;
    }
    return n;
}

class AudioFifoAllocFailure : public ::testing::TestWithParam<unsigned int> {
protected:
    void SetUp() override { jovtest::clearLog(); }
    // Cancels failures a test armed but did not use up, which would otherwise hit the allocations
    // of the next test.
    void TearDown() override { jov::failSampleAllocationsForTest(0); }

    // Two frames: the first primes the converter, the second comes out.
    const Samples mIn = ramp(256);
};

TEST_P(AudioFifoAllocFailure, MissingHistoryBufferDropsThePushUntilItCanBeHad) {
    const unsigned int outRate = GetParam();
    AudioFifo fifo;
    jov::failSampleAllocationsForTest(2);  // the set-up, then the retry of the first push
    fifo.setOutputFormat(outRate, 1);
    EXPECT_FALSE(AudioFifoTestPeer::hasSrcBuffer(fifo));

    // Each push gets a fresh copy, so whatever it does to the buffer cannot reach mIn, from which
    // the expected output is computed.
    Samples buf = mIn;
    fifo.push(buf.data(), 256);
    EXPECT_EQ(fifo.size(), 0u);
    // One message from setOutputFormat and one from the push, which tried again before giving up.
    EXPECT_EQ(jovtest::countLogged(kTag, kHistoryFailed, 6), 2);

    buf = mIn;
    // Both armed failures are spent, so this push's own retry gets the buffer and the conversion
    // goes ahead.
    fifo.push(buf.data(), 256);
    EXPECT_TRUE(AudioFifoTestPeer::hasSrcBuffer(fifo));
    // Equal to converting mIn once from a fresh start: the dropped push left no samples behind,
    // neither queued nor in the converter.
    EXPECT_EQ(drain(fifo), convertWhole(mIn, 8000, outRate, false));
}

TEST_P(AudioFifoAllocFailure, MissingScratchBufferDropsThePush) {
    const unsigned int outRate = GetParam();
    AudioFifo fifo;
    fifo.setOutputFormat(outRate, 1);
    ASSERT_TRUE(AudioFifoTestPeer::hasSrcBuffer(fifo));

    // Armed only after setOutputFormat has obtained the history buffer, so the single failure
    // falls on the scratch buffer, which the push asks for.
    jov::failSampleAllocationsForTest(1);
    Samples buf = mIn;
    fifo.push(buf.data(), 256);
    EXPECT_EQ(fifo.size(), 0u);
    EXPECT_FALSE(AudioFifoTestPeer::hasScratchBuffer(fifo));
    // The text says upsampling, but it is expected for the 4000 case too.
    EXPECT_EQ(jovtest::countLogged(kTag, kScratchFailed, 6), 1);

    // The dropped push never reached the converter.
    buf = mIn;
    fifo.push(buf.data(), 256);
    EXPECT_EQ(drain(fifo), convertWhole(mIn, 8000, outRate, false));
}

// From 8000, 16000 doubles the rate and 4000 halves it, so both directions of the converter meet
// the failures.
INSTANTIATE_TEST_SUITE_P(UpAndDown, AudioFifoAllocFailure, ::testing::Values(16000u, 4000u),
                         [](const ::testing::TestParamInfo<unsigned int>& c) {
                             return c.param > 8000 ? "Upsampling" : "Downsampling";
                         });

TEST(AudioFifoClear, NextConvertingPushStartsTheConverterAfresh) {
    AudioFifo fifo;
    fifo.setOutputFormat(16000, 1);
    Samples in = ramp(256);
    Samples buf = in;
    // A frame is 128 samples, as two of them make up the 256 of mIn. The 100 left waiting here
    // would shift the frame boundaries of the next push if clear() kept them.
    fifo.push(buf.data(), 100);  // leaves a partial frame in the converter
    fifo.clear();
    // clear() gives the converter's buffer up altogether, so the next push that converts has to
    // allocate it again.
    EXPECT_FALSE(AudioFifoTestPeer::hasSrcBuffer(fifo));
    buf = in;
    fifo.push(buf.data(), 256);
    EXPECT_EQ(drain(fifo), convertWhole(in, 8000, 16000, false));
}

// A rate pair and the name its test case runs under. The supported pairs further down use the same
// struct.
struct Unsupported {
    const char* name;
    unsigned int inRate;
    unsigned int outRate;
};

class AudioFifoUnsupportedRates : public ::testing::TestWithParam<Unsupported> {};

TEST_P(AudioFifoUnsupportedRates, ConvertingPushesAreDroppedSafely) {
    const Unsupported& c = GetParam();
    jovtest::clearLog();
    AudioFifo fifo;
    fifo.setOutputFormat(c.outRate, 1);
    fifo.setInputFormat(c.inRate, 1);
    // Setting the formats is not an error; the push that needs the
    // conversion is refused, and logged once for this pair.
    EXPECT_FALSE(jovtest::loggedContaining(kTag, "Unsupported sample rate conversion"));
    Samples buf = ramp(4096);
    fifo.push(buf.data(), 4096);
    fifo.push(buf.data(), 4096);
    EXPECT_EQ(fifo.size(), 0u);
    EXPECT_EQ(refusalsLogged(), 1);

    // A supported format works again.
    fifo.setInputFormat(c.outRate, 1);
    buf = ramp(16);
    fifo.push(buf.data(), 16);
    EXPECT_EQ(drain(fifo), ramp(16));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioFifoUnsupportedRates,
    ::testing::Values(Unsupported{"ZeroInputRate", 0, 8000}, Unsupported{"ZeroOutputRate", 8000, 0},
                      Unsupported{"UpByTen", 4800, 48000}, Unsupported{"DownByTwelve", 96000, 8000},
                      Unsupported{"DownPastTheLeastFilterStep", 93327, 8000},
                      Unsupported{"BeyondSigned32Bits", 3000000000u, 2900000000u}),
    [](const ::testing::TestParamInfo<Unsupported>& c) { return c.param.name; });

// A FIFO logs the refusal of a pair once, and again after its formats changed.
TEST(AudioFifoRefusalLog, OncePerFormat) {
    jovtest::clearLog();
    AudioFifo fifo;
    fifo.setInputFormat(96000, 1);
    Samples buf = ramp(512);
    fifo.push(buf.data(), 512);
    fifo.push(buf.data(), 512);
    EXPECT_EQ(refusalsLogged(), 1);

    fifo.setInputFormat(16000, 1);
    fifo.setInputFormat(96000, 1);
    fifo.push(buf.data(), 512);
    fifo.push(buf.data(), 512);
    EXPECT_EQ(refusalsLogged(), 2);
}

// The record of a logged refusal lives outside the object and goes with it:
// the table doesn't grow with every FIFO that ever refused a push.
TEST(AudioFifoRefusalLog, DestroyedFifoLeavesNoRecord) {
    jovtest::clearLog();
    alignas(AudioFifo) unsigned char storage[sizeof(AudioFifo)];
    AudioFifo* fifo = new (storage) AudioFifo();
    fifo->setInputFormat(96000, 1);
    Samples buf = ramp(512);
    fifo->push(buf.data(), 512);
    EXPECT_EQ(refusalsLogged(), 1);
    fifo->~AudioFifo();
    EXPECT_TRUE(jov::fifo::firstRefusal(storage));
    jov::fifo::forgetRefusal(storage);
}

class AudioFifoSupportedRates : public ::testing::TestWithParam<Unsupported> {};

TEST_P(AudioFifoSupportedRates, RatiosAtTheConverterLimitsConvert) {
    const Unsupported& c = GetParam();
    jovtest::clearLog();
    AudioFifo fifo;
    fifo.setOutputFormat(c.outRate, 1);
    fifo.setInputFormat(c.inRate, 1);
    EXPECT_FALSE(jovtest::loggedContaining(kTag, "Unsupported"));
    Samples buf = ramp(4096);
    fifo.push(buf.data(), 4096);
    EXPECT_EQ(drain(fifo), convertWhole(ramp(4096), c.inRate, c.outRate, false));
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioFifoSupportedRates,
                         ::testing::Values(Unsupported{"DownByEleven", 88000, 8000},
                                           Unsupported{"DownBy11_025", 88200, 8000},
                                           Unsupported{"DownBy11_625", 93000, 8000},
                                           Unsupported{"DownAtTheLeastFilterStep", 93326, 8000},
                                           Unsupported{"UpByNineNine", 809, 8000}),
                         [](const ::testing::TestParamInfo<Unsupported>& c) {
                             return c.param.name;
                         });

}  // namespace
