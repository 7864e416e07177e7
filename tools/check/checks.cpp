/*
 * Runs the groups of checks one after another on a single report, so the order of the calls is the
 * order of the results, and builds the heading from the machine's data and the write option.
 */
#include "checks.h"

#include <sys/utsname.h>

#include "daemon_check.h"
#include "echo_check.h"
#include "kernel_check.h"
#include "logger_check.h"
#include "sensor_check.h"
#include "speaker_check.h"

namespace jovcheck {

void runChecks(const Options& options, Report* report) {
    checkKernels(options, report);
    checkSpeaker(options, report);
    checkEcho(options, report);
    checkSensor(report);
    checkDaemon(options, report);
    checkLogger(report);
}

std::string heading(const Options& options) {
    // When uname fails the machine is left out, as in "jovaudio-check: read-only".
    struct utsname machine;
    const std::string where = uname(&machine) == 0 ? format(" on %s (%s %s)", machine.machine,
                                                            machine.sysname, machine.release)
                                                   : "";
    return "jovaudio-check" + where +
           (options.write ? ": with --write (controls set to their own values, loopback opened "
                            "and closed, one daemon round trip)"
                          : ": read-only");
}

}  // namespace jovcheck
