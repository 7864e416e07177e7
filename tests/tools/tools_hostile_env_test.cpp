// The smaller tools with standard output on a full device or closed: each
// says so on standard error and fails, and neither hangs nor crashes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/hostile_env.h"

namespace jovtest {
namespace {

struct Environment {
    const char* name;
    const char* setup;  // shell commands; $DIR is a folder of the test's
    std::vector<std::string> command;
    const char* err;  // a line of standard error holds this
};

const char kFull[] = "No space left on device";
const char kClosed[] = "Bad file descriptor";

std::vector<Environment> environments() {
    std::vector<Environment> rows = {
        {"converted samples to a full device",
         "exec >/dev/full <\"$DIR/noise\"",
         {JOV_RAW_CONVERT_TOOL, "48000", "16000", "2"},
         "write: No space left on device"},
        // Less than one buffer of output: only the last flush can fail.
        {"a short conversion to a full device",
         "exec >/dev/full; head -c 4000 \"$DIR/noise\" >\"$DIR/short\"; exec <\"$DIR/short\"",
         {JOV_RAW_CONVERT_TOOL, "48000", "16000", "2"},
         "jovaudio-raw-convert: cannot write the converted samples to standard output: "},
        {"tone report to a closed descriptor", "exec >&-", {JOV_TONE_DEMO_TOOL}, kClosed},
        {"tone report to a full device", "exec >/dev/full", {JOV_TONE_DEMO_TOOL}, kFull},
        {"daemon's record to a full device",
         "exec >/dev/full; exec <\"$DIR/quit\"",
         {JOV_FAKE_ADSPD_TOOL, "$DIR/sock"},
         // Each line is flushed as it is printed: the error is gone by the end.
         "jovaudio-fake-adspd: cannot write the requests to standard output: an earlier write "
         "failed"},
    };
#if defined(JOV_RAMP_TRACE_TOOL)
    rows.push_back({"ramp trace to a full device",
                    "exec >/dev/full",
                    {JOV_RAMP_TRACE_TOOL, "ringtone-far"},
                    "jovaudio-ramp-trace: cannot write the trace to standard output: No space "
                    "left on device"});
#endif
    return rows;
}

TEST(ToolsHostileEnvironment, OutputThatCannotBeWrittenFails) {
    for (const Environment& env : environments()) {
        SCOPED_TRACE(env.name);
        TempDir dir;
        writeFile(dir.file("noise"), std::string(64000, '\x35'));
        writeFile(dir.file("quit"), "quit\n");
        std::vector<std::string> command;
        for (const std::string& w : env.command) command.push_back(replaceDir(w, dir.path()));
        const ToolRun run =
            runInEnvironment("DIR=" + shellQuoted(dir.path()) + "\n" + env.setup, command);
        expectEndedByItself(run);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find(env.err), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace jovtest
