// jovaudio-convert run in hostile environments: a report it can't write, an
// output folder that is read-only, out of inodes or out of space. Each ends
// in the command's own message and a failure status, neither hangs nor
// crashes, and leaves no half-written file; a report that is lost after the
// output was written leaves the output whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/convert_test_support.h"
#include "tools/hostile_env.h"

namespace jovtest {
namespace {

struct Environment {
    const char* name;
    const char* setup;              // shell commands; $DIR is the output's folder
    std::vector<std::string> args;  // after the output's name, $DIR/out.wav
    bool privateMounts;
    const char* err;     // a line of standard error holds this
    bool outputWritten;  // the output is whole (else: the folder holds what it held)
};

const Environment kEnvironments[] = {
    {"report to a full device",
     "exec >/dev/full",
     {"--rate", "16000"},
     false,
     "jovaudio-convert: cannot write the report to standard output: No space left on device",
     true},
    {"standard output closed",
     "exec >&-",
     {"--rate", "16000"},
     false,
     "jovaudio-convert: cannot write the report to standard output: Bad file descriptor",
     true},
    {"usage to a full device",
     "exec >/dev/full",
     {"--help"},
     false,
     "jovaudio-convert: cannot write the usage to standard output: No space left on device",
     false},
    {"output folder on a read-only mount",
     "mount --bind \"$DIR\" \"$DIR\"; mount -o remount,bind,ro \"$DIR\"",
     {},
     true,
     "jovaudio-convert: cannot write $DIR/out.wav: Read-only file system",
     false},
    {"output folder with space but no free inode",
     "mount -t tmpfs -o size=4m,nr_inodes=8 tmpfs \"$DIR\"\n"
     "i=0; while touch \"$DIR/f$i\" 2>/dev/null; do i=$((i+1)); done",
     {},
     true,
     "jovaudio-convert: cannot write $DIR/out.wav: No space left on device",
     false},
    {"output folder out of space",
     "mount -t tmpfs -o size=64k tmpfs \"$DIR\"",
     {},
     true,
     "jovaudio-convert: cannot write $DIR/out.wav: the logger wrote ",
     false},
};

void runEnvironment(const Environment& env) {
    SCOPED_TRACE(env.name);
    TempDir dir;
    std::vector<std::string> args = {dir.file("out.wav")};
    args.insert(args.end(), env.args.begin(), env.args.end());
    // What the folder holds once the tool has ended, listed within the
    // private mount (which ends with the shell).
    const std::string listing = dir.path() + ".left";
    const ToolRun run =
        runInEnvironment("DIR=" + shellQuoted(dir.path()) + "\n" + env.setup,
                         commandWords({JOV_CONVERT_COMMAND}, args), env.privateMounts,
                         "ls -A \"$DIR\" >" + shellQuoted(listing));
    const std::string left = readFile(listing);
    unlink(listing.c_str());
    expectEndedByItself(run);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(converttest::hasMessageLine(run.err, replaceDir(env.err, dir.path()))) << run.err;
    if (env.outputWritten) {
        EXPECT_EQ(converttest::listDirectory(dir.path()), std::vector<std::string>{"out.wav"});
        const converttest::WavFile wav = converttest::readWav(dir.file("out.wav"));
        EXPECT_TRUE(wav.valid) << wav.problem;
        EXPECT_EQ(wav.rate, 16000u);
    } else if (!env.privateMounts) {
        EXPECT_TRUE(converttest::listDirectory(dir.path()).empty());
    } else {
        EXPECT_EQ(left.find("out.wav"), std::string::npos) << left;
        EXPECT_EQ(left.find(".part"), std::string::npos) << left;
    }
}

TEST(ConvertHostileEnvironment, AReportThatCannotBeWrittenFails) {
    for (const Environment& env : kEnvironments) {
        if (!env.privateMounts) runEnvironment(env);
    }
}

// Output folders made read-only, out of inodes or out of space by a mount of
// the test's own.
TEST(ConvertHostileEnvironment, AnOutputFolderThatTakesNoFileFails) {
    const std::string unavailable = privateMountsUnavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    for (const Environment& env : kEnvironments) {
        if (env.privateMounts) runEnvironment(env);
    }
}

}  // namespace
}  // namespace jovtest
