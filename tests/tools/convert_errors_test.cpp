// jovaudio-convert's failures: each says what is wrong on standard error,
// exits non-zero, and leaves no file at the output's name (an existing one
// untouched) and no temporary beside it.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/convert_test_support.h"

namespace {

using converttest::CommandResult;
using converttest::hasMessageLine;
using converttest::runConvert;

struct ErrorCase {
    const char* name;
    // In arguments and message, "@in" stands for the folder of prepared
    // inputs, "@work" for the output's folder (empty before the run) and
    // "@out" for @work/out.wav.
    std::vector<std::string> args;
    int exitCode;
    const char* message;     // part of the command's own line on standard error
    uint64_t fileSizeLimit;  // bytes, 0 for none
};

const ErrorCase kCases[] = {
    {"missing_input",
     {"@in/nothing.wav", "@out"},
     1,
     "@in/nothing.wav: No such file or directory",
     0},
    {"input_is_a_directory", {"@in", "@out"}, 1, "@in: Is a directory", 0},
    {"text_file",
     {"@in/notes.txt", "@out"},
     1,
     "@in/notes.txt: not an audio file libsndfile can read (",
     0},
    {"truncated_wav_header",
     {"@in/cut.wav", "@out"},
     1,
     "@in/cut.wav: not an audio file libsndfile can read (",
     0},
    {"three_channels",
     {"@in/three.wav", "@out"},
     1,
     "@in/three.wav has 3 channels; the FIFO carries mono or stereo only",
     0},
    {"down_past_the_least_filter_step",
     {"@in/in48k.wav", "@out", "--rate", "4114"},
     1,
     "cannot convert 48000 Hz to 4114 Hz: the converter takes 48000 Hz only to 4115 to 479999 Hz",
     0},
    {"up_by_10",
     {"@in/in48k.wav", "@out", "--rate", "480000"},
     1,
     "cannot convert 48000 Hz to 480000 Hz",
     0},
    {"test_signal_down_to_4000",
     {"@out", "--rate", "4000"},
     1,
     "cannot convert 48000 Hz to 4000 Hz",
     0},
    {"output_folder_missing",
     {"@work/none/out.wav"},
     1,
     "cannot write @work/none/out.wav: @work/none: No such file or directory",
     0},
    {"output_is_a_directory", {"@work/sub"}, 1, "cannot write @work/sub: Is a directory", 0},
    // procfs refuses new files even to root.
    {"output_not_writable",
     {"/proc/self/jovaudio-convert-test.wav"},
     1,
     "cannot write /proc/self/jovaudio-convert-test.wav: ",
     0},
    // The file may not grow past 20000 bytes: LogPoint's writes fail, which
    // only its log says; the command must notice.
    {"write_fails_midway",
     {"@out", "--rate", "48000"},
     1,
     "cannot write @out: the logger wrote 20000 of 576044 bytes",
     20000},
    {"bad_rate", {"@out", "--rate", "16k"}, 2, "invalid rate '16k'", 0},
    {"zero_rate", {"@out", "--rate", "0"}, 2, "invalid rate '0'", 0},
    {"three_output_channels", {"@out", "--channels", "3"}, 2, "invalid channel count '3'", 0},
    {"no_output", {"--rate", "16000"}, 2, "no output file given", 0},
    {"unknown_option", {"@out", "--speed", "2"}, 2, "unknown option --speed", 0},
};

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class ConvertErrorTest : public ::testing::TestWithParam<ErrorCase> {
protected:
    void SetUp() override {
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

    // Runs the case in a fresh work folder, with or without an earlier file
    // at @out, and checks the failure and what is left.
    void runAndCheck(bool earlierOutput) {
        const ErrorCase& c = GetParam();
        jovtest::TempDir work;
        ASSERT_EQ(mkdir(work.file("sub").c_str(), 0755), 0);
        const std::string out = work.file("out.wav");
        const auto expand = [&](const std::string& text) {
            return replaceAll(replaceAll(replaceAll(text, "@out", out), "@work", work.path()),
                              "@in", inputs.path());
        };
        const std::string earlier = "an earlier conversion";
        if (earlierOutput) jovtest::writeFile(out, earlier);

        std::vector<std::string> args;
        for (const std::string& arg : c.args) args.push_back(expand(arg));
        const CommandResult run = runConvert(args, c.fileSizeLimit);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_TRUE(hasMessageLine(run.err, expand(c.message))) << "stderr: " << run.err;
        EXPECT_EQ(run.out, "");

        std::vector<std::string> left = {"sub"};
        if (earlierOutput) {
            left.insert(left.begin(), "out.wav");
            EXPECT_EQ(jovtest::readFile(out), earlier);
        }
        EXPECT_EQ(converttest::listDirectory(work.path()), left);
        EXPECT_EQ(converttest::listDirectory(work.file("sub")), std::vector<std::string>{});
    }

    jovtest::TempDir inputs;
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

namespace {

// LogPoint takes file names of at most 254 characters and cuts longer ones,
// which would write elsewhere. A long output name gets a shorter temporary;
// a folder whose own path leaves no room for one is refused up front.
TEST(ConvertLongPaths, ShortenTheTemporaryOrRefuse) {
    jovtest::TempDir dir;
    std::string folder = dir.path();
    while (folder.size() < 200) {
        folder += "/" + std::string(40, 'd');
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
    }
    const std::string longName = folder + "/" + std::string(60, 'n') + ".wav";
    const CommandResult fits = runConvert({longName, "--rate", "8000", "--quiet"});
    EXPECT_EQ(fits.exitCode, 0) << fits.err;
    EXPECT_TRUE(converttest::readWav(longName).valid);
    EXPECT_EQ(converttest::listDirectory(folder),
              std::vector<std::string>{std::string(60, 'n') + ".wav"});

    std::string deep = folder;
    while (deep.size() < 240) {
        deep += "/" + std::string(10, 'e');
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << deep;
    }
    const CommandResult refused = runConvert({deep + "/out.wav", "--rate", "8000"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(hasMessageLine(
        refused.err, "cannot write " + deep + "/out.wav: its directory's full path is too long"))
        << refused.err;
    EXPECT_EQ(converttest::listDirectory(deep), std::vector<std::string>{});
}

// Outputs the final rename must not replace: a FIFO (like a device node) is
// refused; a symbolic link is written through, to its target.
TEST(ConvertOutputKinds, RefusesAnOutputThatIsNotARegularFile) {
    jovtest::TempDir work;
    const std::string out = work.file("out.wav");
    ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
    const CommandResult run = runConvert({out, "--rate", "16000"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(hasMessageLine(run.err, "cannot write " + out + ": not a regular file")) << run.err;
    struct stat status;
    ASSERT_EQ(lstat(out.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(converttest::listDirectory(work.path()), std::vector<std::string>{"out.wav"});
}

TEST(ConvertOutputKinds, WritesThroughASymbolicLink) {
    jovtest::TempDir work;
    ASSERT_EQ(mkdir(work.file("real").c_str(), 0755), 0);
    const std::string link = work.file("link.wav");
    ASSERT_EQ(symlink("real/target.wav", link.c_str()), 0);
    const CommandResult run = runConvert({link, "--rate", "16000", "--channels", "1", "--quiet"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    struct stat status;
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    const converttest::WavFile wav = converttest::readWav(work.file("real/target.wav"));
    EXPECT_EQ(wav.rate, 16000u);
    EXPECT_GT(wav.samples.size(), 40000u);
    EXPECT_EQ(converttest::listDirectory(work.file("real")),
              std::vector<std::string>{"target.wav"});
}

}  // namespace
