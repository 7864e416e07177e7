// ratioSupported remembers the last pair it found supported: whatever was
// asked before, each answer is the engine's own.
#include "fifo/conversion_bounds.h"

#include <gtest/gtest.h>

#include "resampler/engine_formats.h"

namespace {

struct Pair {
    unsigned int in;
    unsigned int out;
};

// In the order asked: supported and refused pairs each asked twice running,
// a pair's reverse, pairs sharing one rate with the one before, and rates
// that would collide if the pair were packed into too few bits.
const Pair kAsked[] = {
    {48000, 16000},
    {48000, 16000},
    {16000, 48000},
    {48000, 2000},
    {48000, 2000},
    {48000, 16000},
    {8000, 96000},
    {8000, 96000},
    {8000, 48000},
    {8000, 48000},
    {44100, 48000},
    {44100, 441000},
    {0, 48000},
    {48000, 0},
    {0, 0},
    {0, 0},
    {65536 + 16000, 48000},
    {16000, 65536 + 48000},
    {1u << 31, 48000},
    {48000, 1u << 31},
    {44100, 48000},
};

TEST(RatioSupported, AnswersAsTheEngineWhateverWasAskedBefore) {
    int supported = 0;
    int refused = 0;
    for (const Pair& p : kAsked) {
        SCOPED_TRACE(testing::Message() << p.in << " -> " << p.out);
        const bool engine =
            jov::resampler::conversionSupported(p.in, p.out, jov::fifoconv::kFrameLen);
        EXPECT_EQ(jov::fifoconv::ratioSupported(p.in, p.out), engine);
        ++(engine ? supported : refused);
    }
    // Both answers follow each other in the table.
    EXPECT_GT(supported, 5);
    EXPECT_GT(refused, 5);
}

}  // namespace
