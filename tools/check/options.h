// jovaudio-check's command line.
#ifndef JOV_TOOLS_CHECK_OPTIONS_H
#define JOV_TOOLS_CHECK_OPTIONS_H

#include <string>

namespace jovcheck {

struct Options {
    // Also the steps that write: each control set to its own value and read
    // back, the loopback opened and closed, one key/value round trip with
    // the daemon.
    bool write = false;
    bool json = false;
    // Short kernel measurements and a smaller identity set, for emulators.
    bool quick = false;
    bool help = false;
#if defined(JOV_CHECK_HOST_BUILD)
    // Host builds (with the stand-ins) only: the paths the library is pointed
    // at instead of its built-in ones, and the simulated phone.
    std::string cardsPath;
    std::string logDir;
    std::string socketPath;
    bool simulatePhone = false;
#endif
};

// False, with the reason in *error, for a command line that isn't one.
bool parseOptions(int argc, char** argv, Options* options, std::string* error);

// What --help prints.
std::string usage(const char* program);

}  // namespace jovcheck

#endif  // JOV_TOOLS_CHECK_OPTIONS_H
