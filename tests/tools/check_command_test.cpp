// jovaudio-check run as a user runs it: on the host build, against the
// simulated phone (--simulate-phone) and the fake daemon in this process.
// The command line that starts it is built into the suite; in a cross build
// it begins with the emulator.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "adspd_fake/fake_adspd.h"
#include "support/temp_dir.h"

extern char** environ;

namespace jovtest {
namespace {

struct CommandResult {
    int exitCode = -1;  // -1 when it didn't exit normally
    std::string out;
    std::string err;
};

// Runs the command to its end and returns its exit status and both outputs. The child writes to
// files, not pipes, so it can't block on a full pipe while this process sits in waitpid.
CommandResult runCheck(const std::vector<std::string>& args) {
    TempDir capture;
    // The macro may expand to several words, for example an emulator and then the program; the
    // test's arguments follow them all.
    std::vector<std::string> words = {JOV_CHECK_COMMAND};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must not change between here and the spawn.
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, capture.file("out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, capture.file("err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    CommandResult result;
    // posix_spawn takes argv[0] as a path and, unlike posix_spawnp, does not search PATH.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal leaves exitCode at -1, which matches none of the statuses the
    // tests expect.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.out = readFile(capture.file("out"));
    result.err = readFile(capture.file("err"));
    return result;
}

// The check names of the text report's lines, and its summary line.
std::set<std::string> checkNames(const std::string& out, std::string* summary) {
    std::set<std::string> names;
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        if (line.rfind("summary: ", 0) == 0) {
            *summary = line;
            continue;
        }
        std::istringstream words(line);
        std::string status, name;
        // Extraction skips the column padding: "fail  daemon.socket      /x: ..." gives "fail" and
        // "daemon.socket".
        words >> status >> name;
        EXPECT_TRUE(status == "ok" || status == "warn" || status == "fail") << line;
        // A check that reports several subjects, one line each, still adds a single name to the
        // set.
        names.insert(name);
    }
    return names;
}

// Gives each test a fake daemon that answers every message with an ok response, on a socket in a
// fresh directory that also serves as the log folder.
class CheckCommand : public ::testing::Test {
protected:
    void SetUp() override {
        mDaemon = std::make_unique<jovfake::FakeAdspd>(mDir.file("sock"));
        ASSERT_TRUE(mDaemon->listening());
        mDaemon->setResponder(
            [](const jovfake::AdspdMessage& m) { return jovfake::okResponse(m); });
        mLogDir = mDir.path();
    }

    // Declared before mDaemon, so it is destroyed after it: the daemon is gone before the
    // directory holding its socket is removed.
    TempDir mDir;
    std::string mLogDir;
    std::unique_ptr<jovfake::FakeAdspd> mDaemon;
};

TEST_F(CheckCommand, OnTheSimulatedPhoneEveryCheckReportsAndNothingFails) {
    const CommandResult r = runCheck({"--simulate-phone", "--socket", mDir.file("sock"),
                                      "--log-dir", mLogDir, "--write", "--quick"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    std::string summary;
    const std::set<std::string> names = checkNames(r.out, &summary);
    EXPECT_EQ(names, std::set<std::string>(
                         {"kernels.variants", "kernels.identical", "kernels.time", "kernels.choice",
                          "card.list", "speaker.detection", "card.write", "echo.control",
                          "echo.loopback", "echo.stream", "sensor.proximity", "sensor.event",
                          "daemon.socket", "daemon.connect", "daemon.key_value", "logger.folder"}));
    // The leading ", " matters: "10 fail" contains "0 fail" but not ", 0 fail".
    EXPECT_NE(summary.find(", 0 fail"), std::string::npos) << summary;
    // With --write, the key-value round trip is the one message the whole run sends to the daemon.
    EXPECT_EQ(mDaemon->messages().size(), 1u);
}

TEST_F(CheckCommand, JsonForScripts) {
    const CommandResult r = runCheck({"--simulate-phone", "--socket", mDir.file("sock"),
                                      "--log-dir", mLogDir, "--json", "--quick"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("{\"heading\": \"jovaudio-check", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("{\"check\": \"daemon.connect\", \"subject\": \"" + mDir.file("sock") +
                         "\", \"status\": \"ok\""),
              std::string::npos)
        << r.out;
    // The braces and newline tie the count to the end of the JSON object, where the summary
    // closes.
    EXPECT_NE(r.out.find("\"fail\": 0}}\n"), std::string::npos) << r.out;
}

TEST_F(CheckCommand, AFailureGivesExitStatusOne) {
    // No daemon at that path.
    const CommandResult r = runCheck(
        {"--simulate-phone", "--socket", mDir.file("nothing"), "--log-dir", mLogDir, "--quick"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    // The leading newline requires the status to begin a line, and the text pins the column
    // padding as well.
    EXPECT_NE(r.out.find("\nfail  daemon.socket      " + mDir.file("nothing") +
                         ": No such file or directory\n"),
              std::string::npos)
        << r.out;
}

TEST_F(CheckCommand, UsageAndAWrongCommandLine) {
    // Help goes to stdout with status 0. A command line that can't be used gives 2 and a message
    // on stderr, which scripts can tell from the 1 of a failed check.
    CommandResult r = runCheck({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("usage: "), std::string::npos);
    r = runCheck({"--frobnicate"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("unknown argument --frobnicate"), std::string::npos) << r.err;
    r = runCheck({"--socket"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--socket needs a path"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace jovtest
