// The writer thread runs at the normal policy, even when the first logData
// comes from a SCHED_FIFO audio thread.
#include "support/thread_policy.h"

#include <gtest/gtest.h>
#include <sched.h>

#include "logpoint/log_point_fixture.h"

namespace jovtest {
namespace {

using LogPointThreadPolicy = LogPointTest;

TEST_F(LogPointThreadPolicy, WriterStartedFromFifoThreadRunsAtNormalPolicy) {
    LogPoint* logger = logpoint_init();
    ASSERT_NE(logger, nullptr);
    logpoint_set_filename(logger, file("writer.raw").c_str());
    const std::string block = patternBytes(1920, 1);
    const FifoStart run =
        startFromFifoThread([&] { logpoint_log_data(logger, block.data(), 1920); });
    if (!run.permitted) {
        logpoint_close(logger);
        GTEST_SKIP() << kFifoNotPermitted;
    }
    ASSERT_EQ(run.started.size(), 1u) << "the first block starts the writer, only it";
    EXPECT_TRUE(allAtNormalPolicy(run.started)) << describe(policyOf(run.started[0]));
    logpoint_close(logger);
}

}  // namespace
}  // namespace jovtest
