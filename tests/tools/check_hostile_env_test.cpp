// jovaudio-check run as a user runs it in hostile environments: a report it
// can't write, a log folder where no file can be created, a card list whose
// names hold terminal controls and characters cut in half. Each ends in a
// clear error or an escaped report, and neither hangs nor crashes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/hostile_env.h"

namespace jovtest {
namespace {

// A USB device's maker chooses its name: a screen-clearing escape sequence,
// a carriage return that would overwrite the line, and a name the kernel cut
// in the middle of a character (card names are cut at a fixed byte length).
const char kOddCards[] =
    " 0 [jovphonetfa9890]: tfa9890 - jov-phone-tfa9890-snd-card\n"
    " 1 [USB            ]: USB-Audio - Evil\x1b[2J\x1b]0;pwned\x07 Headset\rok    all\n"
    " 2 [Cafe           ]: USB-Audio - Caf\xc3\n";

struct Environment {
    const char* name;
    const char* setup;  // shell commands; $DIR is the folder of the log dir and card list
    std::vector<std::string> args;
    bool privateMounts;
    int exitCode;
    const char* err;  // a line of standard error holds this
    const char* out;  // standard output holds this ("" for nothing to check)
};

// The log folder is $DIR/debug.
const Environment kEnvironments[] = {
    {"JSON report to a full device",
     "exec >/dev/full",
     {"--json"},
     false,
     3,
     "jovaudio-check: cannot write the report to standard output: No space left on device",
     ""},
    {"text report to a full device",
     "exec >/dev/full",
     {},
     false,
     3,
     "jovaudio-check: cannot write the report to standard output: No space left on device",
     ""},
    {"standard output closed",
     "exec >&-",
     {"--json"},
     false,
     3,
     "jovaudio-check: cannot write the report to standard output: Bad file descriptor",
     ""},
    {"usage to a full device",
     "exec >/dev/full",
     {"--help"},
     false,
     3,
     "jovaudio-check: cannot write the usage to standard output: No space left on device",
     ""},
    {"log folder on a read-only mount",
     "mount --bind \"$DIR/debug\" \"$DIR/debug\"; mount -o remount,bind,ro \"$DIR/debug\"",
     {},
     true,
     1,
     "",
     "logger.folder      $DIR/debug: not writable: Read-only file system\n"},
    {"log folder with space but no free inode",
     "mount -t tmpfs -o size=1m,nr_inodes=8 tmpfs \"$DIR/debug\"\n"
     "i=0; while touch \"$DIR/debug/f$i\" 2>/dev/null; do i=$((i+1)); done",
     {},
     true,
     1,
     "",
     "fail  logger.folder      $DIR/debug: no file can be created there: No space left on "
     "device ("},
    {"card names with terminal controls",
     "",
     {"--cards", "$DIR/odd-cards"},
     false,
     1,
     "",
     "1 [USB] Evil\\x1b[2J\\x1b]0;pwned\\x07 Headset\\x0dok    all, 2 [Cafe] Caf\\xc3\n"},
    {"card names with terminal controls, JSON",
     "",
     {"--cards", "$DIR/odd-cards", "--json"},
     false,
     1,
     "",
     "1 [USB] Evil\\u001b[2J\\u001b]0;pwned\\u0007 Headset\\u000dok    all, 2 [Cafe] Caf\\ufffd\""},
};

// No byte a terminal acts on: C0 controls but the line feed, DEL.
bool plainText(const std::string& out) {
    for (const char c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n') || u == 0x7f) return false;
    }
    return true;
}

void runEnvironment(const Environment& env) {
    SCOPED_TRACE(env.name);
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("debug").c_str(), 0755), 0);
    writeFile(dir.file("odd-cards"), kOddCards);
    std::vector<std::string> args = {"--simulate-phone",    "--quick",   "--socket",
                                     dir.file("no-daemon"), "--log-dir", dir.file("debug")};
    for (const std::string& a : env.args) args.push_back(replaceDir(a, dir.path()));
    const ToolRun run =
        runInEnvironment("DIR=" + shellQuoted(dir.path()) + "\n" + env.setup,
                         commandWords({JOV_CHECK_COMMAND}, args), env.privateMounts);
    expectEndedByItself(run);
    EXPECT_EQ(run.exitCode, env.exitCode) << run.err << run.out;
    EXPECT_NE(run.err.find(env.err), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(replaceDir(env.out, dir.path())), std::string::npos) << run.out;
    EXPECT_TRUE(plainText(run.out)) << run.out;
}

TEST(CheckHostileEnvironment, EachEndsInAClearErrorOrAnEscapedReport) {
    for (const Environment& env : kEnvironments) {
        if (!env.privateMounts) runEnvironment(env);
    }
}

// Folders made read-only or out of inodes by a mount of the test's own.
TEST(CheckHostileEnvironment, LogFoldersWhereNoFileCanBeCreatedFail) {
    const std::string unavailable = privateMountsUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    for (const Environment& env : kEnvironments) {
        if (env.privateMounts) runEnvironment(env);
    }
}

// JSON that a JSON reader of its own takes, however odd the names are.
TEST(CheckHostileEnvironment, JsonReportOfOddNamesIsValid) {
    TempDir dir;
    writeFile(dir.file("odd-cards"), kOddCards);
    const ToolRun check = runInEnvironment(
        "", commandWords({JOV_CHECK_COMMAND},
                         {"--simulate-phone", "--quick", "--json", "--cards", dir.file("odd-cards"),
                          "--socket", dir.file("none"), "--log-dir", dir.path()}));
    ASSERT_EQ(check.exitCode, 1) << check.err;
    writeFile(dir.file("report.json"), check.out);
    const ToolRun parse = runInEnvironment(
        "export PYTHONIOENCODING=utf-8",
        {"python3", "-c",
         "import json, sys\n"
         "report = json.load(open(sys.argv[1], encoding='utf-8'))\n"
         "print([c['reason'] for c in report['checks'] if c['check'] == 'card.list'][0])",
         dir.file("report.json")});
    EXPECT_EQ(parse.exitCode, 0) << parse.err;
    EXPECT_NE(parse.out.find("Evil\x1b[2J"), std::string::npos) << parse.out;
    EXPECT_NE(parse.out.find("Caf\xef\xbf\xbd\n"), std::string::npos) << parse.out;
}

}  // namespace
}  // namespace jovtest
