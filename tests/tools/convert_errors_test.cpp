// jovaudio-convert's failures: each says what is wrong on standard error,
// exits non-zero, and leaves no file at the output's name (an existing one
// untouched) and no temporary beside it.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/convert_test_support.h"

namespace {

using converttest::CommandResult;
using converttest::runConvert;

constexpr char kPrefix[] = "jovaudio-convert: ";

struct Dirs {
    std::string inputs;  // prepared input files
    std::string work;    // the output's directory, empty before the run
};

struct ErrorCase {
    const char* name;
    // The arguments for the run, given the directories; the output is always
    // work/out.wav unless the case names another.
    std::function<std::vector<std::string>(const Dirs&)> args;
    int exitCode;
    const char* message;  // part of what standard error must say
    uint64_t fileSizeLimit;
};

std::string out(const Dirs& d) { return d.work + "/out.wav"; }

// True when a line of `err` is the command's own message and contains `text`.
bool hasMessageLine(const std::string& err, const std::string& text) {
    size_t start = 0;
    while (start < err.size()) {
        size_t end = err.find('\n', start);
        if (end == std::string::npos) end = err.size();
        const std::string line = err.substr(start, end - start);
        if (line.rfind(kPrefix, 0) == 0 && line.find(text) != std::string::npos) return true;
        start = end + 1;
    }
    return false;
}

const ErrorCase kCases[] = {
    {"missing_input", [](const Dirs& d) { return std::vector<std::string>{d.inputs + "/nothing.wav", out(d)}; },
     1, "nothing.wav: No such file or directory", 0},
    {"input_is_a_directory", [](const Dirs& d) { return std::vector<std::string>{d.inputs, out(d)}; },
     1, "Is a directory", 0},
    {"text_file", [](const Dirs& d) { return std::vector<std::string>{d.inputs + "/notes.txt", out(d)}; },
     1, "notes.txt: not an audio file libsndfile can read", 0},
    {"truncated_wav_header", [](const Dirs& d) { return std::vector<std::string>{d.inputs + "/cut.wav", out(d)}; },
     1, "cut.wav: not an audio file libsndfile can read", 0},
    {"three_channels", [](const Dirs& d) { return std::vector<std::string>{d.inputs + "/three.wav", out(d)}; },
     1, "three.wav has 3 channels; the FIFO carries mono or stereo only", 0},
    {"down_by_more_than_11", [](const Dirs& d) { return std::vector<std::string>{d.inputs + "/in48k.wav", out(d), "--rate", "4363"}; },
     1, "cannot convert 48000 Hz to 4363 Hz: the converter takes 48000 Hz only to 4364 to 479624 Hz", 0},
    {"up_by_10", [](const Dirs& d) { return std::vector<std::string>{d.inputs + "/in48k.wav", out(d), "--rate", "480000"}; },
     1, "cannot convert 48000 Hz to 480000 Hz", 0},
    {"test_signal_down_to_4000", [](const Dirs& d) { return std::vector<std::string>{out(d), "--rate", "4000"}; },
     1, "cannot convert 48000 Hz to 4000 Hz", 0},
    {"output_directory_missing", [](const Dirs& d) { return std::vector<std::string>{d.work + "/none/out.wav"}; },
     1, "cannot write ", 0},
    {"output_is_a_directory", [](const Dirs& d) { return std::vector<std::string>{d.work + "/sub"}; },
     1, "/sub: Is a directory", 0},
    // procfs refuses new files even to root.
    {"output_not_writable", [](const Dirs&) { return std::vector<std::string>{"/proc/self/jovaudio-convert-test.wav"}; },
     1, "cannot write /proc/self/jovaudio-convert-test.wav: ", 0},
    // The file system refuses to let the file grow past 20 kB: LogPoint's
    // writes fail, which only its log says; the command must notice.
    {"write_fails_midway", [](const Dirs& d) { return std::vector<std::string>{out(d), "--rate", "48000"}; },
     1, "cannot write " , 20000},
    {"bad_rate", [](const Dirs& d) { return std::vector<std::string>{out(d), "--rate", "16k"}; },
     2, "invalid rate '16k'", 0},
    {"zero_rate", [](const Dirs& d) { return std::vector<std::string>{out(d), "--rate", "0"}; },
     2, "invalid rate '0'", 0},
    {"three_output_channels", [](const Dirs& d) { return std::vector<std::string>{out(d), "--channels", "3"}; },
     2, "invalid channel count '3'", 0},
    {"no_output", [](const Dirs&) { return std::vector<std::string>{"--rate", "16000"}; },
     2, "no output file given", 0},
    {"unknown_option", [](const Dirs& d) { return std::vector<std::string>{out(d), "--speed", "2"}; },
     2, "unknown option --speed", 0},
};

class ConvertErrorTest : public ::testing::TestWithParam<ErrorCase> {
protected:
    void SetUp() override {
        dirs.inputs = inputs.path();
        jovtest::writeFile(inputs.file("notes.txt"), "these are not samples\n");
        const converttest::Samples in48k = converttest::makeSignal(48000, 2, 4800, 1);
        converttest::writeAudioFile(inputs.file("in48k.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                    48000, 2, in48k);
        jovtest::writeFile(inputs.file("cut.wav"),
                           jovtest::readFile(inputs.file("in48k.wav")).substr(0, 20));
        const converttest::Samples three = converttest::makeSignal(8000, 3, 800, 2);
        converttest::writeAudioFile(inputs.file("three.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                    8000, 3, three);
    }

    // Runs the case in a fresh work directory, with or without an earlier
    // file at the output's name, and checks the failure and what is left.
    void runAndCheck(bool earlierOutput) {
        const ErrorCase& c = GetParam();
        jovtest::TempDir work;
        dirs.work = work.path();
        ASSERT_EQ(mkdir(work.file("sub").c_str(), 0755), 0);
        const std::string earlier = "an earlier conversion";
        if (earlierOutput) jovtest::writeFile(out(dirs), earlier);

        const CommandResult run = runConvert(c.args(dirs), c.fileSizeLimit);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_TRUE(hasMessageLine(run.err, c.message)) << "stderr: " << run.err;
        EXPECT_EQ(run.out, "");

        std::vector<std::string> expected = {"sub"};
        if (earlierOutput) {
            expected.insert(expected.begin(), "out.wav");
            EXPECT_EQ(jovtest::readFile(out(dirs)), earlier);
        }
        EXPECT_EQ(converttest::listDirectory(work.path()), expected);
        EXPECT_EQ(converttest::listDirectory(work.file("sub")), std::vector<std::string>{});
    }

    jovtest::TempDir inputs;
    Dirs dirs;
};

TEST_P(ConvertErrorTest, SaysWhyAndLeavesNoOutput) { runAndCheck(false); }

TEST_P(ConvertErrorTest, LeavesAnEarlierOutputAsItWas) { runAndCheck(true); }

INSTANTIATE_TEST_SUITE_P(Failures, ConvertErrorTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(ConvertHelp, PrintsUsageAndSucceeds) {
    const CommandResult run = runConvert({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.rfind("usage: jovaudio-convert [IN] OUT", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("--rate HZ"), std::string::npos);
    EXPECT_NE(run.out.find("--channels"), std::string::npos);
    EXPECT_EQ(run.err, "");
}

}  // namespace
