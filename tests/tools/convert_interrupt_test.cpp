// Interrupted in the middle of a conversion, jovaudio-convert removes its
// temporary file and writes nothing under the output's name. The input comes
// through a pipe that the test holds open, so the signal surely arrives while
// the conversion is under way.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <time.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/convert_test_support.h"

namespace {

using converttest::CommandResult;
using converttest::ConvertProcess;

// Waits until the folder holds something (the command's temporary file),
// at most about ten seconds.
bool waitForEntry(const std::string& folder) {
    for (int i = 0; i < 1000; ++i) {
        if (!converttest::listDirectory(folder).empty()) return true;
        const struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return false;
}

class ConvertInterruptTest : public ::testing::TestWithParam<int> {};

TEST_P(ConvertInterruptTest, RemovesTheTemporaryAndWritesNothing) {
    jovtest::TempDir inputs;
    jovtest::TempDir work;
    const converttest::Samples in = converttest::makeSignal(48000, 2, 48000, 5);
    converttest::writeAudioFile(inputs.file("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2,
                                in);
    const std::string wav = jovtest::readFile(inputs.file("in.wav"));

    ConvertProcess convert({"/dev/stdin", work.file("out.wav"), "--rate", "16000"}, 0, true);
    // Half of the file: the command converts it and then waits for more.
    ASSERT_TRUE(convert.writeInput(wav.substr(0, wav.size() / 2)));
    ASSERT_TRUE(waitForEntry(work.path()));
    convert.sendSignal(GetParam());
    const CommandResult run = convert.wait();

    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_NE(
        run.err.find("jovaudio-convert: interrupted; " + work.file("out.wav") + " not written"),
        std::string::npos)
        << run.err;
    EXPECT_EQ(converttest::listDirectory(work.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, ConvertInterruptTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(param.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

}  // namespace
