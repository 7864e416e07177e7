/*
 * Turns the command line into an Options and supplies the text that explains it. The parser makes
 * one pass over the arguments, writing a field when its argument matches and stopping at the first
 * it can't use; main then prints the error, followed by the usage, and exits with 2. Both
 * functions have a host-build section under the same macro, so an option added to one needs its
 * counterpart in the other.
 */
#include "options.h"

#include <cstring>

namespace jovcheck {

// Fields whose arguments don't appear keep the value the caller passed in, and those set before an
// error stay set. Parsing goes on after --help, so "--help --bogus" is still an error.
bool parseOptions(int argc, char** argv, Options* options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (strcmp(arg, "--write") == 0) {
            options->write = true;
        } else if (strcmp(arg, "--json") == 0) {
            options->json = true;
        } else if (strcmp(arg, "--quick") == 0) {
            options->quick = true;
        } else if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            options->help = true;
#if defined(JOV_CHECK_HOST_BUILD)
        } else if (strcmp(arg, "--simulate-phone") == 0) {
            options->simulatePhone = true;
        } else if (strcmp(arg, "--cards") == 0 || strcmp(arg, "--log-dir") == 0 ||
                   strcmp(arg, "--socket") == 0) {
            if (i + 1 == argc) {
                *error = std::string(arg) + " needs a path";
                return false;
            }
            // The last branch can assume --socket because the enclosing condition admits no other
            // name; a further path option has to be added in both places.
            std::string& path = strcmp(arg, "--cards") == 0     ? options->cardsPath
                                : strcmp(arg, "--log-dir") == 0 ? options->logDir
                                                                : options->socketPath;
            // Advancing i consumes the path, so the loop doesn't read it as an option. When an
            // option is repeated, the last path wins.
            path = argv[++i];
#endif
        } else {
            *error = std::string("unknown argument ") + arg;
            return false;
        }
    }
    return true;
}

std::string usage(const char* program) {
    std::string text = std::string("usage: ") + program + " [--write] [--json] [--quick]";
#if defined(JOV_CHECK_HOST_BUILD)
    text += " [--simulate-phone] [--cards FILE] [--log-dir DIR] [--socket PATH]";
#endif
    // The exit statuses listed here are the numbers main returns, partly through exitStatus() and
    // kExitUnwritten, and have to change with them.
    text +=
        "\n"
        "Tells whether libjovaudioutils will work on this device: its kernels, the sound\n"
        "card's amplifier and echo-reference controls, the proximity sensor, the DSP\n"
        "daemon and the logger's folder. Reads only, unless --write.\n"
        "  --write   also set each control the library writes to the value it holds\n"
        "            and read it back, open and close the echo loopback, and make one\n"
        "            key/value round trip with the daemon (echo control off)\n"
        "  --json    one JSON document instead of text lines\n"
        "  --quick   short kernel measurements and a smaller identity set\n"
        "Exit status: 0 when no check failed, 1 when one did, 2 for a wrong command line,\n"
        "3 when the report can't be made (out of memory) or written.\n";
#if defined(JOV_CHECK_HOST_BUILD)
    text +=
        "Host build (tinyalsa and the sensor service are the simulated stand-ins):\n"
        "  --simulate-phone  give the stand-ins the phone's card 0 (amplifier, echo\n"
        "                    controls, loopback device) and proximity sensor, with a\n"
        "                    card list naming the amplifier unless --cards is given\n"
        "  --cards FILE      the sound card list instead of /proc/asound/cards\n"
        "  --log-dir DIR     the logger's folder instead of /data/debug\n"
        "  --socket PATH     the daemon's socket instead of /dev/socket/adspdsock\n";
#endif
    return text;
}

}  // namespace jovcheck
