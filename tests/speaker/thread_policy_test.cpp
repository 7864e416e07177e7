// The ramp thread and the proximity listener's thread run at the normal
// policy, even when speakerOn comes from a SCHED_FIFO audio thread.
#include "support/thread_policy.h"

#include <gtest/gtest.h>

#include <chrono>

#include "sensor_sim/simulated_sensor.h"
#include "speaker/ramp_fixture.h"

namespace jovtest {
namespace {

using RampThreadPolicy = RampTest;

TEST_F(RampThreadPolicy, RampAndListenerStartedFromFifoThreadRunAtNormalPolicy) {
    makeHelper();
    earpieceUse(10.0, 12.0);
    setClock(14);
    const FifoStart run =
        startFromFifoThread([&] { helper().speakerOn(15, JovSpeakerHelper::MUSIC); });
    if (!run.permitted) GTEST_SKIP() << kFifoNotPermitted;
    ASSERT_TRUE(helper().get(&TestHelper::mRampActive));
    ASSERT_EQ(helper().get(&TestHelper::mSensorState), JovSpeakerHelper::SENSOR_ENABLED);
    // The ramp holds while the sensor is enabled, so both threads are alive.
    ASSERT_EQ(run.started.size(), 2u) << "the ramp thread and the listener's thread";
    for (pid_t tid : run.started) {
        EXPECT_TRUE(allAtNormalPolicy({tid}))
            << "thread " << tid << ": " << describe(policyOf(tid));
    }
    helper().speakerOff();
    EXPECT_TRUE(rampThreadsEnded());
}

}  // namespace
}  // namespace jovtest
