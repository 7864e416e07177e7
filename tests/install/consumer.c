/* A C program using the installed library: converts a constant block 8 kHz ->
   16 kHz and checks the level. Exits non-zero on a wrong result. */
#include <jov_rate_convert.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    static int16_t work[14 * 128];
    static int16_t in[1280];
    static int16_t out[4096];
    rate_convert_state state;
    rate_convert_config config = {work, 8000, 16000, 128, 0, 0, 0};
    rate_convert_io io;
    int i, n;

    memset(&state, 0, sizeof(state));
    rate_convert_init(&config, &state);
    for (i = 0; i < 1280; ++i) in[i] = 8000;
    io.in_left = in;
    io.out_left = out;
    io.in_right = NULL;
    io.out_right = NULL;
    io.in_count = 1280;
    io.out_count = 4096;
    n = rate_convert(&io, &state, 2048);
    if (n != 9 * 256 || out[n - 1] < 7960 || out[n - 1] > 8040) {
        fprintf(stderr, "unexpected output: %d samples, last %d\n", n, out[n - 1]);
        return 1;
    }
    printf("C consumer: %d samples out\n", n);
    return 0;
}
