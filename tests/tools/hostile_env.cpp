/*
 * Runs a command in a shell that first changes its surroundings, and returns how it ended with
 * what it printed. runInEnvironment joins the set-up, the quoted command under a time limit and an
 * optional follow-up into one script. spawnAndWait starts that script and waits for it, and only
 * then are the captured files read back. The remaining functions prepare texts for such scripts,
 * judge a result, or find out whether private mounts work by trying one.
 */
#include "tools/hostile_env.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

extern char** environ;

namespace jovtest {
namespace {

// Generous: the slowest tool (a ramp scenario at its real pace, under the
// emulator on a loaded machine) takes seconds.
constexpr int kBoundSeconds = 300;
// timeout's status for a command it had to kill.
constexpr int kTimedOutStatus = 137;

// Runs argv with standard output and error in `out` and `err`; its exit.
int spawnAndWait(std::vector<std::string> words, const std::string& out, const std::string& err,
                 int* signalNumber) {
    // Points into `words`, which is taken by value so that the strings are writable and live until
    // the spawn.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // Searches PATH, which "unshare" needs, and returns the error number instead of setting errno.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Written only for a death by signal; otherwise the caller's initial 0 stands.
    if (WIFSIGNALED(status)) *signalNumber = WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void expectEndedByItself(const ToolRun& run) {
    EXPECT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.signalNumber, 0) << run.err;
}

std::string replaceDir(std::string text, const std::string& dir) {
    // The search resumes at the start of the inserted text, so `dir` must not itself contain
    // "$DIR".
    for (size_t at = text.find("$DIR"); at != std::string::npos; at = text.find("$DIR", at))
        text.replace(at, 4, dir);
    return text;
}

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    // A single quote can't be escaped inside single quotes: the text is closed, an escaped quote
    // added and the text reopened, so it's becomes 'it'\''s'.
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::vector<std::string> commandWords(std::vector<std::string> words,
                                      const std::vector<std::string>& args) {
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

ToolRun runInEnvironment(const std::string& setup, const std::vector<std::string>& command,
                         bool privateMounts, const std::string& after) {
    TempDir capture;
    // The shell's own failures (a set-up step) go to the captured error too.
    std::string script = "OUT=" + shellQuoted(capture.file("out")) + "\nexec >\"$OUT\"\n" + setup +
                         "\n" + (after.empty() ? "exec " : "set +e\n") + "timeout -s KILL " +
                         std::to_string(kBoundSeconds);
    for (const std::string& w : command) script += " " + shellQuoted(w);
    if (!after.empty()) script += "\nstatus=$?\n" + after + "\nexit $status";
    std::vector<std::string> words;
    if (privateMounts) words = {"unshare", "--mount", "--map-root-user"};
    // -e ends the script at a failing set-up step, so the tool doesn't start in a half-made
    // environment.
    words.insert(words.end(), {"/bin/sh", "-ec", script});
    ToolRun run;
    run.exitCode =
        spawnAndWait(words, capture.file("shell-out"), capture.file("err"), &run.signalNumber);
    run.timedOut = run.exitCode == kTimedOutStatus;
    run.out = readFile(capture.file("out"));
    run.err = readFile(capture.file("err"));
    return run;
}

std::string privateMountsUnavailable() {
    TempDir dir;
    // The command does nothing, so a non-zero exit comes from unshare or the mount, and the
    // captured error says why.
    const ToolRun run = runInEnvironment(
        "mount -t tmpfs -o size=64k,nr_inodes=4 tmpfs " + shellQuoted(dir.path()), {"true"},
        /*privateMounts=*/true);
    return run.exitCode == 0 ? std::string() : "no private mount of a tmpfs here: " + run.err;
}

}  // namespace jovtest
