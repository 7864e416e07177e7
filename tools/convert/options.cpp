/*
 * Turns the command line into an Options value and supplies the help text. getopt_long handles the
 * switches first, with parseCount checking the numeric values; the names left over then become
 * input and output. Nothing is printed here: the caller gets a ParseResult, and for a usage error
 * a message in `error`.
 */
#include "options.h"

#include <errno.h>
#include <getopt.h>
#include <stdlib.h>

#include <vector>

namespace jovconvert {
namespace {

// A positive decimal number that fits 32 bits unsigned, nothing else.
bool parseCount(const char* text, unsigned int& value) {
    // strtoull would skip leading blanks and accept a sign, turning "-1" into a huge number, so
    // the first character must be a digit.
    if (text[0] < '0' || text[0] > '9') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = strtoull(text, &end, 10);
    // `end` catches trailing text such as "48k", and errno a value too big for strtoull. The upper
    // limit keeps the cast from cutting 4294967296 down to 0. Zero itself is refused because a
    // rate or channel count of 0 in Options means "same as the input".
    if (errno != 0 || *end != '\0' || parsed == 0 || parsed > 0xffffffffULL) return false;
    value = static_cast<unsigned int>(parsed);
    return true;
}

}  // namespace

std::string usageText(const char* program) {
    return std::string("usage: ") + program +
           " [IN] OUT [--rate HZ] [--channels 1|2] [--quiet] [--dump]\n"
           "\n"
           "Converts an audio file through the library's AudioFifo, in 10 ms blocks as an\n"
           "audio HAL pushes them, and writes the result as a 16-bit PCM WAV file with its\n"
           "LogPoint logger.\n"
           "\n"
           "  IN               any file libsndfile reads, mono or stereo; 16-bit PCM is\n"
           "                   taken as it is, other encodings are converted to 16-bit.\n"
           "                   Without IN a built-in 3 s test signal (48000 Hz stereo:\n"
           "                   a sweep on the left, a 1 kHz tone on the right) is used.\n"
           "  OUT              the WAV file to write; it appears only once complete.\n"
           "  -r, --rate HZ    output sample rate (default: the input's)\n"
           "  -c, --channels N output channels, 1 or 2 (default: the input's)\n"
           "  -q, --quiet      print no report\n"
           "  -d, --dump       print the library's state dump at the end: the FIFO and\n"
           "                   the logger as the last block left them, with their counters\n"
           "  -h, --help       show this text\n"
           "\n"
           "Rates the converter takes: down by at most about 11.66:1, up by a little less than "
           "10:1.\n"
           "Exit status: 0 on success, 1 when the conversion fails, 2 on a usage error.\n";
}

ParseResult parseOptions(int argc, char** argv, Options& options, std::string& error) {
    // A new option needs an entry here, a letter in the short option string, a case in the switch
    // and a line in usageText().
    static const struct option kLongOptions[] = {
        {"rate", required_argument, nullptr, 'r'},
        {"channels", required_argument, nullptr, 'c'},
        {"quiet", no_argument, nullptr, 'q'},
        {"dump", no_argument, nullptr, 'd'},  // the library's state dump
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    // Silences getopt's own messages, since the caller prints `error` instead.
    opterr = 0;
    optind = 1;
    int option;
    // The leading '+' is not used: options may follow the file names.
    while ((option = getopt_long(argc, argv, ":r:c:qdh", kLongOptions, nullptr)) != -1) {
        switch (option) {
            case 'r':
                if (!parseCount(optarg, options.rate)) {
                    error =
                        std::string("invalid rate '") + optarg + "': give a positive number of Hz";
                    return ParseResult::kUsageError;
                }
                break;
            case 'c':
                // parseCount stores the number before the range test, so after "-c 3"
                // options.channels holds 3; Options is not to be used after a usage error.
                if (!parseCount(optarg, options.channels) ||
                    (options.channels != 1 && options.channels != 2)) {
                    error = std::string("invalid channel count '") + optarg + "': give 1 or 2";
                    return ParseResult::kUsageError;
                }
                break;
            case 'q':
                options.quiet = true;
                break;
            case 'd':
                options.dump = true;
                break;
            case 'h':
                // Returns at once: arguments after the help option are not checked, but a bad one
                // before it has already been reported.
                return ParseResult::kHelp;
            // The ':' that starts the short option string makes getopt return this for a missing
            // value, rather than the '?' it gives for an unknown option.
            case ':':
                error = std::string("option ") + argv[optind - 1] + " needs a value";
                return ParseResult::kUsageError;
            default:
                error = std::string("unknown option ") + argv[optind - 1];
                return ParseResult::kUsageError;
        }
    }
    // getopt_long has moved the file names behind the options by now, so "a.wav -r 8000 b.wav"
    // leaves a.wav and b.wav here.
    std::vector<std::string> names(argv + optind, argv + argc);
    // A single name is the output; the input stays empty, which selects the test signal.
    if (names.size() == 1) {
        options.output = names[0];
    } else if (names.size() == 2) {
        options.input = names[0];
        options.output = names[1];
    } else {
        error = names.empty() ? "no output file given" : "too many file names";
        return ParseResult::kUsageError;
    }
    // An explicit empty IN, as from an unset shell variable, would otherwise pass for no input and
    // quietly convert the test signal.
    if (options.output.empty() || (names.size() == 2 && options.input.empty())) {
        error = "empty file name";
        return ParseResult::kUsageError;
    }
    return ParseResult::kRun;
}

}  // namespace jovconvert
