// The receive thread runs at the normal policy, even when the connection is
// made from a SCHED_FIFO audio thread.
#include "support/thread_policy.h"

#include <gtest/gtest.h>

#include "adspd/adspd_test_support.h"

namespace jovtest {
namespace {

using AdspdThreadPolicy = AdspdTest;

TEST_F(AdspdThreadPolicy, ReceiveThreadStartedFromFifoThreadRunsAtNormalPolicy) {
    const FifoStart run = startFromFifoThread([&] { connectClient(); });
    if (!run.permitted) GTEST_SKIP() << kFifoNotPermitted;
    ASSERT_FALSE(run.started.empty());
    for (pid_t tid : run.started) {
        EXPECT_TRUE(allAtNormalPolicy({tid}))
            << "thread " << tid << ": " << describe(policyOf(tid));
    }
}

}  // namespace
}  // namespace jovtest
