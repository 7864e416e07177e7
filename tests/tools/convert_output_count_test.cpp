// The converter's test of its output count, against what AudioFifo really
// gives: complete for every rate pair and length, incomplete when a 10 ms
// block went missing or came twice.
#include <gtest/gtest.h>

#include <string>

#include "output_count.h"
#include "tools/convert_test_support.h"

namespace {

struct Pair {
    unsigned int inRate, outRate;
};

const Pair kPairs[] = {{8000, 16000},  {16000, 8000},   {48000, 16000}, {16000, 48000},
                       {44100, 48000}, {48000, 44100},  {8000, 48000},  {48000, 4115},
                       {22050, 16000}, {96000, 192000}, {32000, 32000}};

// Frame counts around the converter's frame and the 10 ms block.
const unsigned int kLengths[] = {0, 1, 79, 127, 128, 129, 255, 256, 257, 1000, 4801, 48077};

TEST(ConvertOutputCount, WhatTheFifoGivesIsComplete) {
    for (const Pair& p : kPairs) {
        for (const unsigned int frames : kLengths) {
            SCOPED_TRACE(std::to_string(p.inRate) + " -> " + std::to_string(p.outRate) + ", " +
                         std::to_string(frames) + " frames");
            const converttest::Samples out = converttest::convertThroughFifo(
                converttest::makeSignal(p.inRate, 1, frames, 3), p.inRate, 1, p.outRate, 1);
            EXPECT_TRUE(jovconvert::outputComplete(frames, p.inRate, p.outRate, out.size()))
                << out.size() << " frames out";
        }
    }
}

TEST(ConvertOutputCount, ABlockMissingOrGivenTwiceIsNot) {
    for (const Pair& p : kPairs) {
        SCOPED_TRACE(std::to_string(p.inRate) + " -> " + std::to_string(p.outRate));
        const unsigned int frames = 48077;
        const uint64_t out =
            converttest::convertThroughFifo(converttest::makeSignal(p.inRate, 1, frames, 3),
                                            p.inRate, 1, p.outRate, 1)
                .size();
        // One 10 ms block of output, at least one frame.
        const uint64_t block = p.outRate / 100 > 0 ? p.outRate / 100 : 1;
        EXPECT_FALSE(jovconvert::outputComplete(frames, p.inRate, p.outRate, out - block));
        EXPECT_FALSE(jovconvert::outputComplete(frames, p.inRate, p.outRate, out + block));
    }
}

}  // namespace
