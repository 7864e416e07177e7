// jovaudioutils_dump (jov_dump.h): every part's dump in turn, stopping at the
// first write that fails.
#include "jov_dump.h"

extern "C" int jovaudioutils_dump(int fd) {
    int (*const parts[])(int) = {audiofifo_dump_all, logpoint_dump_all, jsh_dump, adspd_dump,
                                 echo_control_dump};
    for (int (*part)(int) : parts) {
        const int result = part(fd);
        if (result != 0) return result;
    }
    return 0;
}
