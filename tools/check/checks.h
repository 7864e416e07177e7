// Every check of jovaudio-check, in the order they are reported.
#ifndef JOV_TOOLS_CHECK_CHECKS_H
#define JOV_TOOLS_CHECK_CHECKS_H

#include <string>

#include "options.h"
#include "report.h"

namespace jovcheck {

// Kernels, the sound card (amplifier detection, echo reference), the
// proximity sensor, the daemon and the logger's folder.
void runChecks(const Options& options, Report* report);

// The report's first line: the machine and whether anything was written.
std::string heading(const Options& options);

}  // namespace jovcheck

#endif  // JOV_TOOLS_CHECK_CHECKS_H
