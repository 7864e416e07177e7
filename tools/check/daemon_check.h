// The DSP daemon, through the library's own client: whether its socket
// exists and takes a connection with the library's version; with --write,
// one key/value round trip.
#ifndef JOV_TOOLS_CHECK_DAEMON_CHECK_H
#define JOV_TOOLS_CHECK_DAEMON_CHECK_H

#include "options.h"
#include "report.h"

namespace jovcheck {

// daemon.socket, daemon.connect and, with --write, daemon.key_value.
void checkDaemon(const Options& options, Report* report);

}  // namespace jovcheck

#endif  // JOV_TOOLS_CHECK_DAEMON_CHECK_H
