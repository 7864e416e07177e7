// A WAV file the logger wrote, read back by an independent reader: sox and
// soxi from Debian's sox package. The tools are required (scripts/setup.sh
// installs them); without them the test fails, naming what is missing.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "logpoint/log_point_fixture.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

// Full path of `tool` found on PATH, or "" when it isn't there.
std::string findOnPath(const std::string& tool) {
    const char* path = getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + tool;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// Standard output of `command`, trailing newline removed; `status` gets its exit status.
std::string runCommand(const std::string& command, int* status) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        return "";
    }
    std::string out;
    char chunk[256];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0) out.append(chunk, n);
    *status = pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// 16-bit little-endian stereo samples of two tones, `frames` frames.
std::string stereoTones(size_t frames, size_t firstFrame) {
    std::string bytes;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(firstFrame + i) / 48000.0;
        const int16_t left = static_cast<int16_t>(12000.0 * std::sin(2 * M_PI * 440.0 * t));
        const int16_t right = static_cast<int16_t>(-9000.0 * std::sin(2 * M_PI * 1000.0 * t));
        for (int16_t s : {left, right}) {
            bytes.push_back(static_cast<char>(s & 0xff));
            bytes.push_back(static_cast<char>((s >> 8) & 0xff));
        }
    }
    return bytes;
}

class WaveReaderTest : public LogPointTest {};

TEST_F(WaveReaderTest, SoxReadsBackTheFormatAndEverySample) {
    const std::string sox = findOnPath("sox");
    const std::string soxi = findOnPath("soxi");
    ASSERT_FALSE(sox.empty()) << "sox not found on PATH: install the Debian package sox";
    ASSERT_FALSE(soxi.empty()) << "soxi not found on PATH: install the Debian package sox";

    const std::string wav = file("tones.wav");
    constexpr size_t kFramesPerBlock = 480;  // 10 ms at 48 kHz
    constexpr size_t kBlocks = 100;
    std::string logged;
    LogPoint* logger = logpoint_init();
    logpoint_set_filename(logger, wav.c_str());
    logpoint_set_wave_header_info(logger, 48000, 2);
    for (size_t b = 0; b < kBlocks; ++b) {
        const std::string block = stereoTones(kFramesPerBlock, b * kFramesPerBlock);
        logpoint_log_data(logger, block.data(), static_cast<unsigned>(block.size()));
        logged += block;
    }
    logpoint_close(logger);
    EXPECT_TRUE(loggedTexts(kTag).empty());

    struct Query {
        const char* option;
        std::string expected;
    };
    const Query queries[] = {
        {"-r", "48000"},
        {"-c", "2"},
        {"-b", "16"},
        {"-s", std::to_string(kBlocks * kFramesPerBlock)},
        {"-e", "Signed Integer PCM"},
    };
    for (const Query& q : queries) {
        int status = 0;
        const std::string answer = runCommand(soxi + " " + q.option + " '" + wav + "'", &status);
        EXPECT_EQ(status, 0) << "soxi " << q.option;
        EXPECT_EQ(answer, q.expected) << "soxi " << q.option;
    }

    const std::string raw = file("tones.raw");
    int status = 0;
    runCommand(sox + " '" + wav + "' -t raw -e signed-integer -b 16 -L '" + raw + "'", &status);
    ASSERT_EQ(status, 0) << "sox could not decode the file";
    EXPECT_EQ(readFile(raw), logged);
}

}  // namespace
}  // namespace jovtest
