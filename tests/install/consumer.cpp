// A C++ program using the installed library's headers and shared object: the
// engine directly, and AudioFifo (whose header brings in the platform's
// utility headers) converting 48 kHz stereo to 16 kHz mono.
#include <jov_audio_fifo.h>
#include <jov_rate_convert.h>

#include <cstdio>
#include <vector>

int main() {
    std::vector<int16_t> work(28 * 128), in(2 * 1280, 1000), out(2 * 1280);
    rate_convert_state state{};
    rate_convert_config config{work.data(), 48000, 16000, 128, 1, 1, 1};
    rate_convert_init(&config, &state);
    rate_convert_io io{in.data(), out.data(), in.data() + 1, out.data() + 1, 1280, 1280};
    const int n = rate_convert(&io, &state, 2048);
    if (n != 9 * 128 / 3 || interp_filt[0] != 4096) {
        std::fprintf(stderr, "unexpected engine output: %d samples\n", n);
        return 1;
    }

    AudioFifo* fifo = audiofifo_init();
    audiofifo_set_input_format(fifo, 48000, 2);
    audiofifo_set_output_format(fifo, 16000, 1);
    std::vector<short> block(960, 500);
    for (int i = 0; i < 10; ++i) audiofifo_push(fifo, block.data(), 960);
    std::vector<short> mono(4096);
    const unsigned got = audiofifo_read(fifo, mono.data(), 4096);
    audiofifo_close(fifo);
    // 100 ms of input: at least the frames completed past the priming one.
    if (got < 1200 || got > 1600) {
        std::fprintf(stderr, "unexpected FIFO output: %u samples\n", got);
        return 1;
    }
    std::printf("C++ consumer: engine %d samples per channel, FIFO %u samples\n", n, got);
    return 0;
}
