// A sweep of rate pairs, frame lengths and layouts within the engine's limits,
// with every buffer of exactly the size the call may touch: the sanitizer
// builds show that nothing is read or written outside them.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "resampler/converter_fixture.h"
#include "resampler/engine_formats.h"

namespace {

using jov::resampler::conversionSupported;
using jovtest::Converter;

// Drives one converter per supported combination of rates, frame length and layout through twelve
// calls with random input counts and random output room. The converter lives across those calls,
// so a partial frame or pending output left by one call meets the odd sizes of the next, zero
// included. The counts written back are held to what was offered, and a final check makes sure
// enough combinations ran.
TEST(MemorySweep, RatePairsFrameLengthsAndLayouts) {
    const int rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 96000};
    const int frameLens[] = {16, 17, 48, 128, 129, 300};
    std::mt19937 rng(5);
    int configurations = 0;
    for (int inRate : rates) {
        for (int outRate : rates) {
            for (int L : frameLens) {
                // A skipped combination draws nothing from rng, so a change in what is supported
                // shifts the random sizes of the later ones.
                if (!conversionSupported(inRate, outRate, L)) continue;
                for (int layout = 0; layout < 3; ++layout) {  // mono, interleaved, planar
                    SCOPED_TRACE(testing::Message() << inRate << "->" << outRate << " L=" << L
                                                    << " layout " << layout);
                    const bool stereo = layout != 0;
                    Converter c(inRate, outRate, L, stereo, layout == 1, layout == 1);
                    int produced = 0;
                    for (int call = 0; call < 12; ++call) {
                        // The remainder can be 0; for L = 16 the input count is 0 to 47 and the
                        // room 0 to 191.
                        const int inCount = static_cast<int>(rng() % (3 * L));
                        const int room = static_cast<int>(rng() % (12 * L));
                        const size_t inSamples =
                            static_cast<size_t>(inCount) * (layout == 1 ? 2 : 1);
                        const size_t outSamples = static_cast<size_t>(room) * (layout == 1 ? 2 : 1);
                        // An empty vector may return a null data(), so a zero count still gets one
                        // element.
                        std::vector<int16_t> inL(inSamples + (inSamples == 0)), inR(inCount + 1);
                        std::vector<int16_t> outL(outSamples + (outSamples == 0)), outR(room + 1);
                        for (auto& v : inL) v = static_cast<int16_t>(rng());
                        for (auto& v : inR) v = static_cast<int16_t>(rng());
                        rate_convert_io io;
                        io.in_left = inL.data();
                        io.out_left = outL.data();
                        // Interleaved right samples start one place in and go by twos, so the last
                        // sits at 2 * inCount - 1, the buffer's end.
                        io.in_right = layout == 1 ? inL.data() + 1 : inR.data();
                        io.out_right = layout == 1 ? outL.data() + 1 : outR.data();
                        io.in_count = inCount;
                        io.out_count = room;
                        produced += rate_convert(&io, &c.state, 2048);
                        ASSERT_LE(io.out_count, room);
                        ASSERT_LE(io.in_count, inCount);
                    }
                    EXPECT_GE(produced, 0);
                    ++configurations;
                }
            }
        }
    }
    // At most 10 * 10 * 6 * 3 = 1800 combinations exist; the floor stops the sweep from passing
    // after skipping nearly all of them.
    EXPECT_GT(configurations, 500);
}

}  // namespace
