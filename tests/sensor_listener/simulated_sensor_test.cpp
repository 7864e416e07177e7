// The simulated sensor service behind the host stand-in: what the listener
// relies on from the platform's sensor client.
#include "sensor_sim/simulated_sensor.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sensor/Sensor.h>
#include <sensor/SensorEventQueue.h>
#include <sensor/SensorManager.h>
#include <utils/Errors.h>

#include <chrono>

namespace {

using android::Sensor;
using android::SensorEventQueue;
using android::SensorManager;
using android::sp;

SensorManager& manager() { return android::Singleton<SensorManager>::getInstance(); }

// Polls with a zero timeout, so it reports the descriptor's state at this instant and never waits.
// The POLLIN bit is tested as well as the count, because poll also returns 1 for a descriptor that
// only has a hang-up or an error to report.
bool readable(int fd) {
    struct pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

class SimulatedSensorTest : public ::testing::Test {
protected:
    // The simulation's settings and counters are process-wide, so they are reset on both sides of
    // each test. Otherwise an absent sensor or a failing queue creation set by one test would
    // carry over into the next.
    void SetUp() override { sensor_sim::reset(); }
    void TearDown() override { sensor_sim::reset(); }
};

TEST_F(SimulatedSensorTest, ManagerIsOneProcessWideInstance) {
    EXPECT_EQ(&manager(), &android::Singleton<SensorManager>::getInstance());
    EXPECT_TRUE(android::Singleton<SensorManager>::hasInstance());
}

TEST_F(SimulatedSensorTest, DefaultProximitySensorPresentOrAbsent) {
    Sensor const* sensor = manager().getDefaultSensor(Sensor::TYPE_PROXIMITY);
    ASSERT_NE(nullptr, sensor);
    EXPECT_EQ(ASENSOR_TYPE_PROXIMITY, sensor->getType());
    EXPECT_EQ(sensor_sim::kProximityHandle, sensor->getHandle());
    // The platform's number for the proximity type is 8, so the plain number must find the very
    // same sensor object as the named constant.
    EXPECT_EQ(sensor, manager().getDefaultSensor(8));
    EXPECT_EQ(nullptr, manager().getDefaultSensor(ASENSOR_TYPE_ACCELEROMETER));

    sensor_sim::setProximitySensorPresent(false);
    EXPECT_EQ(nullptr, manager().getDefaultSensor(Sensor::TYPE_PROXIMITY));
}

TEST_F(SimulatedSensorTest, QueueCreationCanFail) {
    sensor_sim::setEventQueueCreationFails(true);
    // A refused creation gives a null pointer and must not count as a created queue.
    EXPECT_EQ(nullptr, manager().createEventQueue());
    EXPECT_EQ(0, sensor_sim::stats().queuesCreated);
    sensor_sim::setEventQueueCreationFails(false);
    sp<SensorEventQueue> queue = manager().createEventQueue();
    EXPECT_NE(nullptr, queue);
    EXPECT_EQ(1, sensor_sim::stats().openQueues);
    // Drops the only strong reference, which destroys the queue; the open count then goes from 1
    // back to 0.
    queue.clear();
    EXPECT_EQ(0, sensor_sim::stats().openQueues);
}

TEST_F(SimulatedSensorTest, EventsReachOnlyQueuesWithProximityEnabled) {
    Sensor const* sensor = manager().getDefaultSensor(Sensor::TYPE_PROXIMITY);
    sp<SensorEventQueue> on = manager().createEventQueue();
    sp<SensorEventQueue> off = manager().createEventQueue();
    EXPECT_EQ(android::OK, on->enableSensor(sensor));
    // The rate is a period in nanoseconds: 20000000 is 20 ms between events.
    EXPECT_EQ(android::OK, on->setEventRate(sensor, 20000000));
    // A null sensor is refused without disturbing the queue's state: the enabled count below is
    // still 1.
    EXPECT_EQ(android::BAD_VALUE, on->enableSensor(nullptr));
    EXPECT_EQ(1, sensor_sim::stats().proximityEnabledQueues);
    EXPECT_EQ(20000000, sensor_sim::stats().lastRateNs);

    // The result is the number of queues that took the events, not the number of events: two
    // queues are open here and one has the sensor enabled.
    EXPECT_EQ(1, sensor_sim::deliverEvents({sensor_sim::proximityEvent(3.0f)}));
    EXPECT_TRUE(readable(on->getFd()));
    EXPECT_FALSE(readable(off->getFd()));
    ASensorEvent event;
    // Reading an empty queue returns at once with an error code instead of blocking the caller.
    EXPECT_EQ(android::WOULD_BLOCK, off->read(&event, 1));

    EXPECT_EQ(android::OK, on->disableSensor(sensor));
    EXPECT_EQ(0, sensor_sim::stats().proximityEnabledQueues);
    EXPECT_EQ(0, sensor_sim::deliverEvents({sensor_sim::proximityEvent(3.0f)}));
}

TEST_F(SimulatedSensorTest, ReadTakesAtMostOneBatchAndSignalsWhilePending) {
    Sensor const* sensor = manager().getDefaultSensor(Sensor::TYPE_PROXIMITY);
    sp<SensorEventQueue> queue = manager().createEventQueue();
    queue->enableSensor(sensor);
    EXPECT_FALSE(readable(queue->getFd()));

    std::vector<ASensorEvent> first;
    // The values 0 to 9 show which event a read returned. These ten go in as one delivery and the
    // light event as a second, so the reads below give 8, then 2, then 1: a read with room for 8
    // still stops at the end of a delivery.
    for (int i = 0; i < 10; ++i) first.push_back(sensor_sim::proximityEvent(static_cast<float>(i)));
    sensor_sim::deliverEvents(first);
    sensor_sim::deliverEvents({sensor_sim::eventOfType(ASENSOR_TYPE_LIGHT, 42.0f)});

    ASensorEvent events[8];
    ASSERT_EQ(8, queue->read(events, 8));
    EXPECT_EQ(0.0f, events[0].data[0]);
    EXPECT_EQ(7.0f, events[7].data[0]);
    EXPECT_EQ(ASENSOR_TYPE_PROXIMITY, events[7].type);
    // Two events of the first delivery are left, so the descriptor must stay readable; a listener
    // that polls between reads would otherwise miss them.
    EXPECT_TRUE(readable(queue->getFd()));
    ASSERT_EQ(2, queue->read(events, 8));
    EXPECT_EQ(9.0f, events[1].data[0]);
    ASSERT_EQ(1, queue->read(events, 8));
    EXPECT_EQ(ASENSOR_TYPE_LIGHT, events[0].type);
    EXPECT_EQ(42.0f, events[0].data[0]);
    EXPECT_FALSE(readable(queue->getFd()));
    EXPECT_EQ(android::WOULD_BLOCK, queue->read(events, 8));
}

TEST_F(SimulatedSensorTest, ReadResultsComeInOrder) {
    Sensor const* sensor = manager().getDefaultSensor(Sensor::TYPE_PROXIMITY);
    sp<SensorEventQueue> queue = manager().createEventQueue();
    queue->enableSensor(sensor);
    sensor_sim::deliverEvents({sensor_sim::proximityEvent(5.0f)});
    // Queues a bare result for a later read, behind the event already waiting. The reads must
    // return 1, then -EIO, then 0, and an error must not discard what follows it.
    sensor_sim::deliverReadResult(-EIO);
    sensor_sim::deliverReadResult(0);

    ASensorEvent events[8];
    EXPECT_EQ(1, queue->read(events, 8));
    EXPECT_EQ(-EIO, queue->read(events, 8));
    EXPECT_TRUE(readable(queue->getFd()));
    EXPECT_EQ(0, queue->read(events, 8));
    EXPECT_FALSE(readable(queue->getFd()));
    // Once the queued 0 has been consumed, an empty queue answers -EAGAIN, so the two results
    // remain distinguishable.
    EXPECT_EQ(-EAGAIN, queue->read(events, 8));
    EXPECT_TRUE(sensor_sim::waitForDrained(std::chrono::milliseconds(0)));
}

// A dropped connection shows on the descriptor as a poll reports it: a
// hang-up, and with a break also an error; the events sent before it are
// still read, then the end of the stream.
struct DroppedQueue {
    const char* name;
    // Returns how many queues it dropped: 1 on the first call, 0 on a repeat.
    int (*drop)();
    short revents;
    // The result of the first read once the pending events are used up: 0 for a hang-up, the error
    // for a break. Reads after that return 0 in both cases.
    ssize_t firstReadAfterEvents;
};

class DroppedQueueTest : public SimulatedSensorTest,
                         public ::testing::WithParamInterface<DroppedQueue> {};

TEST_P(DroppedQueueTest, DescriptorReportsItAndReadsEnd) {
    const DroppedQueue& c = GetParam();
    Sensor const* sensor = manager().getDefaultSensor(Sensor::TYPE_PROXIMITY);
    sp<SensorEventQueue> queue = manager().createEventQueue();
    queue->enableSensor(sensor);
    sensor_sim::deliverEvents({sensor_sim::proximityEvent(5.0f)});
    EXPECT_EQ(1, c.drop());
    EXPECT_EQ(0, c.drop());  // already gone

    struct pollfd p = {queue->getFd(), POLLIN, 0};
    ASSERT_EQ(1, poll(&p, 1, 0));
    // POLLIN is masked out, since only the hang-up and error bits differ between the two cases.
    EXPECT_EQ(c.revents, p.revents & (POLLHUP | POLLERR));
    // A dropped queue takes no new events, so the 6.0 never shows up in the reads below.
    EXPECT_EQ(0, sensor_sim::deliverEvents({sensor_sim::proximityEvent(6.0f)}));
    ASensorEvent events[8];
    ASSERT_EQ(1, queue->read(events, 8));
    EXPECT_EQ(5.0f, events[0].data[0]);
    EXPECT_EQ(c.firstReadAfterEvents, queue->read(events, 8));
    EXPECT_EQ(0, queue->read(events, 8));
    EXPECT_TRUE(sensor_sim::waitForDrained(std::chrono::milliseconds(0)));
    // Still reported, for as long as the queue lives.
    ASSERT_EQ(1, poll(&p, 1, 0));
    EXPECT_NE(0, p.revents & POLLHUP);
}

INSTANTIATE_TEST_SUITE_P(
    Drops, DroppedQueueTest,
    ::testing::Values(DroppedQueue{"HangUp", sensor_sim::hangUpEventQueues, POLLHUP, 0},
                      DroppedQueue{"Break", sensor_sim::breakEventQueues,
                                   static_cast<short>(POLLHUP | POLLERR), -ECONNRESET}),
    [](const ::testing::TestParamInfo<DroppedQueue>& p) { return p.param.name; });

}  // namespace
