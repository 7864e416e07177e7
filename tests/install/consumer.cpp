// A C++ program using the installed library's headers and shared object.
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
        std::fprintf(stderr, "unexpected output: %d samples\n", n);
        return 1;
    }
    std::printf("C++ consumer: %d samples per channel out\n", n);
    return 0;
}
