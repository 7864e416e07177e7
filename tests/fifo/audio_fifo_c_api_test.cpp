// The audiofifo_* entry points: null handles and one round trip.
#include <gtest/gtest.h>

#include <vector>

#include "jov_audio_fifo.h"

namespace {

using Samples = std::vector<short>;

TEST(AudioFifoCApi, EveryFunctionToleratesANullHandle) {
    short buf[4] = {1, 2, 3, 4};
    audiofifo_set_input_format(nullptr, 16000, 2);
    audiofifo_set_output_format(nullptr, 48000, 2);
    audiofifo_push(nullptr, buf, 4);
    EXPECT_EQ(audiofifo_read(nullptr, buf, 4), 0u);
    EXPECT_EQ(audiofifo_blocking_read(nullptr, buf, 4), 0u);
    EXPECT_EQ(audiofifo_size(nullptr), 0u);
    audiofifo_clear(nullptr);
    audiofifo_close(nullptr);
    // Neither of the reads above wrote to the buffer before returning 0.
    EXPECT_EQ(Samples(buf, buf + 4), (Samples{1, 2, 3, 4}));
}

TEST(AudioFifoCApi, RoundTripThroughTheFlatFunctions) {
    AudioFifo* fifo = audiofifo_init();
    ASSERT_NE(fifo, nullptr);
    audiofifo_set_input_format(fifo, 8000, 1);
    audiofifo_set_output_format(fifo, 8000, 2);
    Samples in = {5, -6, 7};
    audiofifo_push(fifo, in.data(), 3);
    // The size counts single samples, not frames: three mono samples become six when each is
    // doubled for stereo.
    EXPECT_EQ(audiofifo_size(fifo), 6u);

    Samples out(4, 0);
    EXPECT_EQ(audiofifo_read(fifo, out.data(), 4), 4u);
    // Four samples are two frames, each input value appearing once for left and once for right.
    EXPECT_EQ(out, (Samples{5, 5, -6, -6}));
    // Exactly the two remaining samples are asked for, so the call has what it needs and does not
    // wait.
    EXPECT_EQ(audiofifo_blocking_read(fifo, out.data(), 2), 2u);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 7);

    // Queued again after the FIFO was emptied, so that clear() has something to remove.
    audiofifo_push(fifo, in.data(), 3);
    audiofifo_clear(fifo);
    EXPECT_EQ(audiofifo_size(fifo), 0u);
    audiofifo_push(fifo, in.data(), 3);
    audiofifo_close(fifo);  // queued samples go with it
}

}  // namespace
