// The logger on the audio path: logpoint_log_data of 10 ms blocks with a file
// the writer keeps up with, with no file name set, and on a full disk (where
// the queue fills to its bound and further blocks are dropped). Each call takes
// the logger's lock once and may wake the writer, and nothing else: once the
// file is named the block is copied into storage the logger reserved, so no
// allocation and no free. Before a name, each block is a block of its own.
#include <string>
#include <vector>

#include "jov_log_point.h"
#include "realtime/path_check.h"
#include "support/temp_dir.h"

namespace jovtest {
namespace {

constexpr unsigned int kBlockBytes = 1920;  // 10 ms of 48 kHz stereo
// More than the queue's bound of 768000 bytes holds: the full-disk row is
// probed while blocks are dropped.
constexpr int kBlocksPastTheBound = 768000 / kBlockBytes + 10;
constexpr Promise kLogData{1, 1, 0, 0};
// Before a name: the block's own allocation and, while the queue grows, a
// larger pointer ring; a dropped block is freed.
constexpr Promise kLogDataUnnamed{1, 1, 2, 1};

using LoggerPath = RealTimeTest;

void checkLogData(CallProbe& probe, const std::string& what, const char* filename, int warmUpSteps,
                  Promise promise) {
    LogPoint* logger = logpoint_init();
    ASSERT_NE(logger, nullptr);
    logpoint_set_wave_header_info(logger, 48000, 2);
    if (filename != nullptr) logpoint_set_filename(logger, filename);
    std::vector<char> block(kBlockBytes);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i);
    PathCheck check(probe, what, promise);
    for (int step = 0; step < warmUpSteps + kProbedSteps; ++step) {
        if (step == warmUpSteps) check.probing();
        check.run([&] { logpoint_log_data(logger, block.data(), kBlockBytes); });
    }
    logpoint_close(logger);
    EXPECT_TRUE(check.kept());
}

TEST_F(LoggerPath, LogDataWithAFileTakesOnlyTheLock) {
    TempDir dir;
    checkLogData(mProbe, "logpoint_log_data, with a file", dir.file("capture.wav").c_str(),
                 kWarmUpSteps, kLogData);
}

TEST_F(LoggerPath, LogDataWithoutAFileAllocatesItsBlockAndTakesOnlyTheLock) {
    checkLogData(mProbe, "logpoint_log_data, with no file name", nullptr, kWarmUpSteps,
                 kLogDataUnnamed);
}

TEST_F(LoggerPath, LogDataOnAFullDiskTakesOnlyTheLock) {
    checkLogData(mProbe, "logpoint_log_data, on a full disk", "/dev/full", kBlocksPastTheBound,
                 kLogData);
}

}  // namespace
}  // namespace jovtest
