// The command line of jovaudio-convert.
#ifndef JOVAUDIO_CONVERT_OPTIONS_H
#define JOVAUDIO_CONVERT_OPTIONS_H

#include <string>

namespace jovconvert {

struct Options {
    std::string input;  // empty: the built-in test signal
    std::string output;
    unsigned int rate = 0;      // 0: the input's rate
    unsigned int channels = 0;  // 0: the input's channel count
    bool quiet = false;         // no report on standard output
    bool dump = false;          // the library's state dump after the report
};

enum class ParseResult { kRun, kHelp, kUsageError };

// Parses argv into `options`; on a usage error `error` says what is wrong.
ParseResult parseOptions(int argc, char** argv, Options& options, std::string& error);

// The --help text.
std::string usageText(const char* program);

}  // namespace jovconvert

#endif  // JOVAUDIO_CONVERT_OPTIONS_H
