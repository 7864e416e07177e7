// The proximity sensor as jovaudio-check reports it: present or not, its
// range against the listener's far reading, and the first event, each
// outcome reached through the sensor stand-in.
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/pacing.h"
#include "host/simulated_phone.h"
#include "sensor_check.h"
#include "sensor_sim/simulated_sensor.h"
#include "tools/check_fixture.h"

namespace jovtest {
namespace {

using jovcheck::Result;
using jovcheck::Status;

// Delivers `batch` once the sensor is enabled (or a read result when the
// batch is empty), from a thread of its own.
class Delivery {
public:
    // The lambda copies the batch and the read result, so the temporaries a test passes in may end
    // with the declaration while the thread still waits.
    explicit Delivery(const std::vector<ASensorEvent>& batch, int readResult = 0)
        : mThread([batch, readResult] {
              // If the check never enables the sensor, the thread gives up after 5 s without
              // delivering, so the join in the destructor still returns.
              if (!sensor_sim::waitForProximityEnabled(std::chrono::seconds(5))) return;
              if (batch.empty()) {
                  sensor_sim::deliverReadResult(readResult);
              } else {
                  sensor_sim::deliverEvents(batch);
              }
          }) {}
    // A std::thread destroyed while joinable ends the process, so the join comes first; it also
    // keeps a delivery from running on into the next test.
    ~Delivery() { mThread.join(); }

private:
    std::thread mThread;
};

using SensorCheck = CheckTest;

TEST_F(SensorCheck, TheFirstReadingAsTheListenerReadsIt) {
    struct Case {
        float distance;
        Status status;
        const char* reason;
    };
    const Case cases[] = {
        {3.0f, Status::kOk, "distance 3: near"},
        {100.0f, Status::kOk, "distance 100: far"},
        {150.0f, Status::kWarn,
         "distance 150: out of range; the listener logs \"Error: distance out of range [0,100]\""},
    };
    // Each pass makes its own responder and runs the whole check again; the trace names the
    // distance, as the expectations are the same lines for every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        jovcheck::ProximityResponder responder(c.distance);
        const Result result = only(run(jovcheck::checkSensor), "sensor.event");
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.reason, c.reason);
    }
    // The counts add up over the loop: three cases, one enable and one disable each, so a run that
    // left the sensor on would show here.
    EXPECT_EQ(sensor_sim::stats().enableCalls, 3);
    EXPECT_EQ(sensor_sim::stats().disableCalls, 3);
}

TEST_F(SensorCheck, EventsOfOtherSensorsAreSkipped) {
    // The light event comes first in the batch. Taken for a proximity reading, its 50 would give
    // "distance 50: near" rather than the 0 of the event behind it.
    Delivery delivery(
        {sensor_sim::eventOfType(ASENSOR_TYPE_LIGHT, 50.0f), sensor_sim::proximityEvent(0.0f)});
    EXPECT_EQ(only(run(jovcheck::checkSensor), "sensor.event").reason, "distance 0: near");
}

TEST_F(SensorCheck, ARangeOtherThanTheFarReadingWarns) {
    sensor_sim::setProximityRange(5.0f);
    // The responder sends the sensor's own maximum, 5. That is below the listener's far reading of
    // 100, so even the farthest reading counts as near.
    jovcheck::ProximityResponder responder(5.0f);
    const jovcheck::Report report = run(jovcheck::checkSensor);
    const Result range = only(report, "sensor.proximity");
    EXPECT_EQ(range.status, Status::kWarn);
    EXPECT_EQ(range.subject, "\"Simulated proximity sensor\"");
    EXPECT_EQ(range.reason,
              "range 0 to 5; the listener reads 100 as far, less as near and more as out of range");
    EXPECT_EQ(only(report, "sensor.event").reason, "distance 5: near");
}

TEST_F(SensorCheck, NoSensorWarns) {
    sensor_sim::setProximitySensorPresent(false);
    const jovcheck::Report report = run(jovcheck::checkSensor);
    const Result result = only(report, "sensor.proximity");
    EXPECT_EQ(result.status, Status::kWarn);
    EXPECT_EQ(quotedTexts(result.reason),
              std::vector<std::string>({"Unable to find proximity sensor"}));
    // Without a sensor there is nothing to enable, so the event line is absent altogether, not
    // reported as a second failure.
    EXPECT_TRUE(report.of("sensor.event").empty());
}

TEST_F(SensorCheck, NoEventQueueFails) {
    sensor_sim::setEventQueueCreationFails(true);
    const Result result = only(run(jovcheck::checkSensor), "sensor.event");
    EXPECT_EQ(result.status, Status::kFail);
    EXPECT_EQ(result.reason,
              "no event queue; the listener logs \"createEventQueue returned NULL\"");
}

TEST_F(SensorCheck, AFailingReadFailsWithTheListenersText) {
    // The empty batch selects the read result: the read returns -EIO, a negated errno whose system
    // text ends the expected reason.
    Delivery delivery({}, -EIO);
    const Result result = only(run(jovcheck::checkSensor), "sensor.event");
    EXPECT_EQ(result.status, Status::kFail);
    EXPECT_EQ(result.reason, "the listener logs \"failed to read events: Input/output error\"");
}

// Waits its second, paced down here.
TEST_F(SensorCheck, NoEventWithinTheSecondWarns) {
    // With a divisor of 10 the 1000 ms wait takes about 100 ms of real time, while the reason
    // still names the unpaced 1000 ms.
    jov::setPaceDivisorForTest(10);
    const auto start = std::chrono::steady_clock::now();
    const Result result = only(run(jovcheck::checkSensor), "sensor.event");
    // Only a lower bound is checked, so a loaded machine that takes longer can't fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(result.status, Status::kWarn);
    EXPECT_EQ(result.reason, "no event within 1000 ms of enabling the sensor");
    // The timeout path must also switch the sensor off: no queue may still have it enabled.
    EXPECT_EQ(sensor_sim::stats().proximityEnabledQueues, 0);
}

}  // namespace
}  // namespace jovtest
