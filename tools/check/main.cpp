// jovaudio-check: tells a HAL engineer, before any call is made, whether
// libjovaudioutils will work on this device. Run on the device (adb shell) or
// on a host, where tinyalsa and the sensor service are the stand-ins.
//
// usage: jovaudio-check [--write] [--json] [--quick]   (--help for more)
#include <cstdio>
#include <string>

#include "checks.h"
#include "options.h"
#include "report.h"
#include "standard_streams.h"
#include "tool_main.h"
#if defined(JOV_CHECK_HOST_BUILD)
#include "host/host_setup.h"
#endif

namespace {

constexpr char kProgram[] = "jovaudio-check";

// The tool itself; main() runs it.
int run(int argc, char** argv) {
    jovtools::holdClosedStandardStreams();
    jovcheck::Options options;
    std::string error;
    if (!jovcheck::parseOptions(argc, argv, &options, &error)) {
        fprintf(stderr, "%s\n%s", error.c_str(), jovcheck::usage(argv[0]).c_str());
        return 2;
    }
    if (options.help) {
        fputs(jovcheck::usage(argv[0]).c_str(), stdout);
        return jovtools::closeStandardOutput(kProgram, "the usage") ? 0 : jovcheck::kExitUnwritten;
    }
#if defined(JOV_CHECK_HOST_BUILD)
    jovcheck::HostSetup host(options);
    if (!host.error().empty()) {
        fprintf(stderr, "%s\n", host.error().c_str());
        return 2;
    }
#endif
    jovcheck::Report report;
    jovcheck::runChecks(options, &report);
    if (options.json) {
        jovcheck::writeJson(report, jovcheck::heading(options), stdout);
    } else {
        jovcheck::writeText(report, jovcheck::heading(options), stdout);
    }
    // A lost report must not pass for one whose checks all passed.
    if (!jovtools::closeStandardOutput(kProgram, "the report")) return jovcheck::kExitUnwritten;
    return jovcheck::exitStatus(report);
}

}  // namespace

int main(int argc, char** argv) {
    return jovtools::runToolMain(kProgram, jovcheck::kExitUnwritten,
                                 [&] { return run(argc, argv); });
}
