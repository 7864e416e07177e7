// The listener on a sensor that misbehaves: readings that are no distance,
// floods of other sensors' events, and an event queue that the sensor service
// drops (it restarted). Each environment ends in a clear log line, with no
// spin, no crash, and no report that would lift the owner's attenuation: a
// lost queue ends the thread without a report, and the listener waits for the
// owner's disableSensor(). Polls run at a shortened pace.
#include <errno.h>

#include <limits>
#include <ostream>
#include <vector>

#include "listener_fixture.h"
#include "support/eventually.h"

namespace jovtest {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct HostileSensor {
    const char* name;
    // What the sensor does once the listener is enabled.
    void (*act)();
    // The line the environment ends in (exactly, at least once), or nullptr
    // when the listener absorbs it without a word.
    const char* logged;
    int priority;
    // Every report the owner gets, in order.
    std::vector<int> reports;
    // The queue is lost: the listener's thread ends by itself, and the
    // listener waits for disableSensor().
    bool queueLost;
};

void PrintTo(const HostileSensor& c, std::ostream* os) { *os << c.name; }

void deliverAndDrain(const std::vector<ASensorEvent>& batch) {
    ASSERT_EQ(1, sensor_sim::deliverEvents(batch));
    ASSERT_TRUE(sensor_sim::waitForDrained(kWaitLimit));
}

std::vector<ASensorEvent> repeated(const ASensorEvent& event, int count) {
    return std::vector<ASensorEvent>(static_cast<size_t>(count), event);
}

const HostileSensor kEnvironments[] = {
    {"QueueHangsUp",
     [] { ASSERT_EQ(1, sensor_sim::hangUpEventQueues()); },
     "sensor event queue hung up: proximity sensor lost",
     kLogError,
     {},
     true},
    {"QueueBreaks",
     [] { ASSERT_EQ(1, sensor_sim::breakEventQueues()); },
     "sensor event queue failed: proximity sensor lost",
     kLogError,
     {},
     true},
    // Near counts towards an all-clear; a lost queue must not let it come.
    {"NearThenQueueHangsUp",
     [] {
         deliverAndDrain({sensor_sim::proximityEvent(3.0f)});
         ASSERT_EQ(1, sensor_sim::hangUpEventQueues());
     },
     "sensor event queue hung up: proximity sensor lost",
     kLogError,
     {5},
     true},
    // The events sent before the service went are still read.
    {"EventsThenQueueBreaks",
     [] {
         ASSERT_EQ(1, sensor_sim::deliverEvents(repeated(sensor_sim::proximityEvent(kNaN), 3)));
         ASSERT_EQ(1, sensor_sim::breakEventQueues());
     },
     "Error: distance out of range [0,100]",
     kLogError,
     {},
     true},
    {"BurstOfNotANumber",
     [] { deliverAndDrain(repeated(sensor_sim::proximityEvent(kNaN), 40)); },
     "Error: distance out of range [0,100]",
     kLogError,
     {},
     false},
    {"BurstOfOtherSensors",
     [] {
         deliverAndDrain(
             repeated(sensor_sim::eventOfType(ASENSOR_TYPE_ACCELEROMETER, 100.0f), 1000));
     },
     nullptr,
     kLogError,
     {},
     false},
    {"ReadFailsThenNotANumber",
     [] {
         ASSERT_EQ(1, sensor_sim::deliverReadResult(-EIO));
         deliverAndDrain({sensor_sim::proximityEvent(kNaN)});
     },
     "failed to read events: Input/output error",
     kLogDebug,
     {},
     false},
};

class HostileSensorTest : public ListenerTest,
                          public ::testing::WithParamInterface<HostileSensor> {};

TEST_P(HostileSensorTest, EndsInALogLineWithoutAReleasingReport) {
    const HostileSensor& c = GetParam();
    // An idle limit no test reaches: a report can only come from a state.
    JshSensorListener* listener = startListener(1000000);
    c.act();
    if (c.logged != nullptr) {
        ASSERT_TRUE(eventually([&] { return countLogged(kProximityTag, c.logged, c.priority) > 0; },
                               static_cast<int>(kWaitLimit.count())));
    }
    if (c.queueLost) {
        // The thread ends by itself (a queue left registered would keep the
        // looper spinning) and the loss is logged once.
        ASSERT_TRUE(eventually([&] { return !listener->isRunning(); },
                               static_cast<int>(kWaitLimit.count())));
        EXPECT_EQ(
            1, countLogged(kProximityTag, "sensor event queue hung up: proximity sensor lost") +
                   countLogged(kProximityTag, "sensor event queue failed: proximity sensor lost"));
    } else {
        sleepPolls(15);  // still listening, and nothing to report
        EXPECT_TRUE(listener->isRunning());
        EXPECT_EQ(0,
                  countLogged(kProximityTag, "sensor event queue hung up: proximity sensor lost"));
    }
    EXPECT_EQ(c.reports, callback_.flags());
    EXPECT_EQ(0, countLogged(kProximityTag, "proximity callback triggered"));

    listener->disableSensor();
    EXPECT_TRUE(waitForListenerGone());
    EXPECT_EQ(c.reports, callback_.flags());
}

INSTANTIATE_TEST_SUITE_P(Environments, HostileSensorTest, ::testing::ValuesIn(kEnvironments),
                         [](const ::testing::TestParamInfo<HostileSensor>& p) {
                             return p.param.name;
                         });

}  // namespace
}  // namespace jovtest
