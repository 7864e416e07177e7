// Hostile environments for the command-line tools: standard output on a full
// device or closed, folders that are read-only or have no free inode, limits
// on file size. A row of a tool's table names the environment as shell
// commands that run before the tool starts; the tool must end in a clear
// error (its message, a failure status) and neither hang nor crash.
#ifndef JOV_TESTS_TOOLS_HOSTILE_ENV_H
#define JOV_TESTS_TOOLS_HOSTILE_ENV_H

#include <string>
#include <vector>

namespace jovtest {

struct ToolRun {
    // The tool's exit status; -1 when it didn't exit (a signal ended it).
    int exitCode = -1;
    int signalNumber = 0;  // the signal that ended it, if one did
    bool timedOut = false;
    std::string out;  // standard output, unless the environment sends it elsewhere
    std::string err;
};

// Runs `command` (the tool's words, an emulator first in a cross build) in a
// shell that first runs `setup`, in which $OUT names the file that captures
// standard output (`exec >/dev/full` replaces it, `exec >&-` closes it). With
// `privateMounts` the shell runs in a mount namespace of its own
// (unshare --mount --map-root-user): `setup` may mount there, and the mounts
// end with it. A tool that runs past a generous bound is killed and reported
// as timed out. A non-empty `after` runs in the same shell once the tool has
// ended (to look at what it left within the private mounts); the tool's exit
// status is kept.
ToolRun runInEnvironment(const std::string& setup, const std::vector<std::string>& command,
                         bool privateMounts = false, const std::string& after = std::string());

// Whether this machine gives an unprivileged process a mount namespace of
// its own in which it may mount a tmpfs; empty when it does, else why not.
std::string privateMountsUnavailable();

// The tool ended by itself: it neither ran past the bound nor died of a
// signal (a crash, an abort).
void expectEndedByItself(const ToolRun& run);

// `text` with each "$DIR" replaced by `dir`, for a row's texts.
std::string replaceDir(std::string text, const std::string& dir);

// `text` in single quotes for the shell.
std::string shellQuoted(const std::string& text);

// The words of a build-time command line (comma-separated C strings).
std::vector<std::string> commandWords(std::vector<std::string> words,
                                      const std::vector<std::string>& args);

}  // namespace jovtest

#endif  // JOV_TESTS_TOOLS_HOSTILE_ENV_H
