// The portable kernel's outputs pinned to known values: every other kernel
// variant is tested against it, so a change to what it computes would pass
// all of those tests; a checksum of its output per rate pair catches one.
// The values were recorded from the kernel as it was when they were added.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "resampler/kernels/kernel_frame.h"
#include "resampler/kernels/resample_portable.h"

namespace {

constexpr int kL = 128;
constexpr int kFrames = 24;

// Full-scale pseudo-random samples (a linear congruential generator, so that
// every build and platform draws the same ones).
struct SampleSource {
    int16_t next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<int16_t>(state >> 16);
    }
    uint32_t state;
};

// 32-bit FNV-1a over the bytes of each value, low byte first.
struct Checksum {
    void add(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            value = (value ^ ((v >> (8 * i)) & 0xFFu)) * 16777619u;
        }
    }
    uint32_t value = 2166136261u;
};

// kFrames frames of noise through the portable kernel, the history moving by
// one frame between them as the streaming layer moves it, at the pair's base
// gain and at full gain (where the noise saturates some outputs): the
// checksum of every output count, output sample and the walk's end state.
uint32_t portableChecksum(int32_t inRate, int32_t outRate, bool stereo) {
    SampleSource source{static_cast<uint32_t>(inRate * 31 + outRate)};
    Checksum sum;
    for (bool fullGain : {false, true}) {
        jov::resampler::KernelFrame f = jov::resampler::KernelFrame::forPair(inRate, outRate, kL);
        if (fullGain) f.state.out_gain = 32767;
        for (auto& v : f.histL) v = source.next();
        for (auto& v : f.histR) v = source.next();
        for (int frame = 0; frame < kFrames; ++frame) {
            const int32_t n = stereo ? jov::resampler::resampleStereoPortable(&f.state)
                                     : jov::resampler::resampleMonoPortable(&f.state);
            sum.add(static_cast<uint32_t>(n));
            for (int32_t j = 0; j < n; ++j) {
                sum.add(static_cast<uint16_t>(f.outL[static_cast<size_t>(j)]));
                if (stereo) sum.add(static_cast<uint16_t>(f.outR[static_cast<size_t>(j)]));
            }
            sum.add(static_cast<uint32_t>(f.state.phase));
            sum.add(static_cast<uint32_t>(f.state.cur_left - f.histL.data()));
            for (std::vector<int16_t>* hist : {&f.histL, &f.histR}) {
                std::memmove(hist->data(), hist->data() + kL, 2 * kL * sizeof(int16_t));
                for (int i = 2 * kL; i < 3 * kL; ++i)
                    (*hist)[static_cast<size_t>(i)] = source.next();
            }
        }
    }
    return sum.value;
}

struct KnownOutput {
    int32_t inRate;
    int32_t outRate;
    uint32_t mono;
    uint32_t stereo;
};

// Up- and down-sampling by integer and fractional ratios; taps per side
// (groups of 8 + remainder): 11 (1 + 3), 22 (2 + 6), 33 (4 + 1), 12 (1 + 4),
// 48 (6 + 0), 14 (1 + 6), 16 (2 + 0), 121 (15 + 1).
const KnownOutput kKnownOutputs[] = {
    {8000, 16000, 0x5400CC35u, 0x2EEE2825u},  {16000, 8000, 0x50325C91u, 0xD12E3679u},
    {48000, 16000, 0x03F6F1E0u, 0xB9686CA2u}, {16000, 48000, 0x4B26CCFBu, 0x623B9E61u},
    {44100, 48000, 0xC6E677FFu, 0xB2900EE1u}, {48000, 44100, 0xBE73AAAFu, 0xC64D529Bu},
    {11025, 48000, 0x9B608D6Du, 0x9B9F04DFu}, {48000, 11025, 0xB7ECD2A7u, 0x8FE6ADE0u},
    {32000, 24000, 0xF19BB53Eu, 0x45B0AC71u}, {48000, 32000, 0x453F2EE3u, 0x696D38B5u},
    {88200, 8000, 0xA0E18001u, 0xD7E08EE1u},
};

TEST(PortableKernel, OutputsMatchKnownChecksums) {
    for (const KnownOutput& known : kKnownOutputs) {
        SCOPED_TRACE(testing::Message() << known.inRate << " -> " << known.outRate);
        EXPECT_EQ(portableChecksum(known.inRate, known.outRate, false), known.mono);
        EXPECT_EQ(portableChecksum(known.inRate, known.outRate, true), known.stereo);
    }
}

}  // namespace
