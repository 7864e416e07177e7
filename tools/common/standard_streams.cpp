#include "standard_streams.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace jovtools {

void holdClosedStandardStreams() {
    // Standard input is only read, the other two are only written.
    const int oppositeMode[] = {O_WRONLY, O_RDONLY, O_RDONLY};
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is this one: every lower one is open.
        const int held = open("/dev/null", oppositeMode[fd]);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

bool closeStandardOutput(const char* program, const char* what) {
    // A write that failed earlier leaves the stream's error flag set even when
    // the flush then finds nothing more to write.
    const bool writeFailed = ferror(stdout) != 0;
    std::string reason;
    if (fflush(stdout) != 0) reason = strerror(errno);
    if (fclose(stdout) != 0 && reason.empty()) reason = strerror(errno);
    if (reason.empty() && !writeFailed) return true;
    if (reason.empty()) reason = "an earlier write failed";
    fprintf(stderr, "%s: cannot write %s to standard output: %s\n", program, what, reason.c_str());
    return false;
}

}  // namespace jovtools
