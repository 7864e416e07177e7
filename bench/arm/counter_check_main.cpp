// The instruction counter's check on its own, for CTest:
//   qemu-arm -plugin libjov_insn_count.so,out=FILE arm_insn_counter_check FILE
#include <cstdio>

#include "counter_check.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: arm_insn_counter_check PLUGIN_OUT_FILE\n");
        return 2;
    }
    jovarm::InsnCounter counter;
    if (!counter.open(argv[1])) {
        std::perror(argv[1]);
        return 2;
    }
    return jovarm::checkCounter(counter, true) ? 0 : 1;
}
