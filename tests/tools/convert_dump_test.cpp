// jovaudio-convert --dump: after the report, the library's dump of the FIFO
// and the logger as the last block left them, whose counters agree with the
// job; without --dump nothing of it.
#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "tools/convert_test_support.h"

namespace {

using converttest::CommandResult;
using converttest::readWav;
using converttest::runConvert;
using converttest::WavFile;

// The newline is part of the match, so a value is compared to its end: "pushes: 300" does not pass
// for 3000.
std::string line(const std::string& name, const std::string& value) {
    return "  " + name + ": " + value + "\n";
}

// The built-in test signal: 3 s of 48000 Hz stereo, 300 pushes of 10 ms.
TEST(ConvertDump, FollowsTheReportWithTheFifoAndLoggerOfTheJob) {
    jovtest::TempDir dir;
    const std::string out = dir.file("out.wav");
    // The only file name given is the output, so the built-in signal is the input.
    const CommandResult result = runConvert({out, "--rate", "16000", "--channels", "1", "--dump"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const WavFile wav = readWav(out);
    ASSERT_TRUE(wav.valid) << wav.problem;

    const size_t report = result.out.find("  fifo:   300 pushes");
    const size_t fifos = result.out.find("AudioFifos:\n");
    ASSERT_NE(report, std::string::npos) << result.out;
    ASSERT_NE(fifos, std::string::npos) << result.out;
    EXPECT_LT(report, fifos);
    // The input is 3 s x 48000 Hz x 2 channels = 288000 samples. The output counters are compared
    // with the samples read back from the WAV file, and the bytes queued are those samples at the
    // size of a short, without the header.
    for (const std::string& expected :
         {line("live", "1"), line("input", "48000 Hz, 2 channels"),
          line("output", "16000 Hz, 1 channel"), line("queued samples", "0"), line("pushes", "300"),
          line("reads", "300"), line("samples in", "288000"),
          line("samples out", std::to_string(wav.samples.size())),
          line("format", "WAV, 16000 Hz, 1 channel"),
          line("bytes queued", std::to_string(wav.samples.size() * sizeof(short))),
          line("failed opens", "0"), std::string("JovSpeakerHelper:\n"),
          std::string("adspd client:\n"), std::string("echo reference:\n")}) {
        // The search starts at the dump's heading, so a like text in the report above can't
        // satisfy it. The order of the lines within the dump is not checked.
        EXPECT_NE(result.out.find(expected, fifos), std::string::npos) << expected << result.out;
    }
}

TEST(ConvertDump, OnlyWhenAsked) {
    jovtest::TempDir dir;
    const CommandResult plain = runConvert({dir.file("a.wav"), "--rate", "16000"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out.find("AudioFifos:"), std::string::npos) << plain.out;

    const CommandResult quiet = runConvert({dir.file("b.wav"), "--quiet", "--dump"});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    // Found at position 0, the dump is the first thing printed: --quiet drops the report before it
    // but not the dump.
    EXPECT_EQ(quiet.out.rfind("AudioFifos:\n", 0), 0u) << quiet.out;
}

}  // namespace
