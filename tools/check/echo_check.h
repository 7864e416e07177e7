// The echo reference's part of the sound card: card 0's mixer, its four
// controls and the loopback device, by the names and numbers the echo
// control uses; with --write, the three controls it writes and the loopback
// streams opened and closed with its configuration.
#ifndef JOV_TOOLS_CHECK_ECHO_CHECK_H
#define JOV_TOOLS_CHECK_ECHO_CHECK_H

#include "options.h"
#include "report.h"

namespace jovcheck {

// echo.mixer (only when it can't be opened), echo.control for each control,
// echo.loopback for each direction; with --write card.write for the
// controls the echo control writes and echo.stream for each direction.
void checkEcho(const Options& options, Report* report);

}  // namespace jovcheck

#endif  // JOV_TOOLS_CHECK_ECHO_CHECK_H
