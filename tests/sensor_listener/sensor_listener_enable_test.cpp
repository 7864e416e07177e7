// Enabling, disabling and disposal of the proximity listener.
#include <utils/Errors.h>

#include <atomic>

#include "listener_fixture.h"

namespace jovtest {
namespace {

using EnableTest = ListenerTest;

TEST_F(EnableTest, EnablesProximityAtTwentyMillisecondsAndRunsItsThread) {
    JshSensorListener* listener = startListener(10);
    const sensor_sim::Stats s = sensor_sim::stats();
    EXPECT_EQ(1, s.queuesCreated);
    EXPECT_EQ(1, s.openQueues);
    EXPECT_EQ(1, s.proximityEnabledQueues);
    EXPECT_EQ(1, s.enableCalls);
    EXPECT_EQ(1, s.rateCalls);
    // The rate is a sampling period in nanoseconds: 20,000,000 ns is 20 ms.
    EXPECT_EQ(20000000, s.lastRateNs);
    EXPECT_TRUE(listener->isRunning());

    listener->disableSensor();
    // The sensor is already off when disableSensor() returns. The listener's thread may still be
    // inside a poll then, so the event queue closes later and has to be waited for.
    EXPECT_EQ(0, sensor_sim::stats().proximityEnabledQueues);
    EXPECT_EQ(1, sensor_sim::stats().disableCalls);
    EXPECT_TRUE(waitForListenerGone());
    EXPECT_TRUE(callback_.flags().empty());
    EXPECT_TRUE(loggedTexts(kProximityTag).empty());
}

TEST_F(EnableTest, EnablingTwiceChangesNothing) {
    JshSensorListener* listener = startListener(10);
    RecordingCallback other;
    // A second enable still returns 0, but its arguments must be dropped: neither the other
    // callback nor the limit of 0 may replace the first ones.
    EXPECT_EQ(0, listener->enableSensor(&other, 0));
    const sensor_sim::Stats s = sensor_sim::stats();
    EXPECT_EQ(1, s.queuesCreated);
    EXPECT_EQ(1, s.enableCalls);
    EXPECT_EQ(1, s.rateCalls);

    // Still the first callback and idle limit: a far reading is reported
    // to callback_ and the all-clear comes only after the first quiet poll.
    deliver({sensor_sim::proximityEvent(100.0f)});
    ASSERT_TRUE(callback_.waitForReports(2, kWaitLimit));
    // A report is a state plus a kind: near is 1, far is 2, a first state adds 4 and an all-clear
    // adds 8. So 6 is 2 + 4 and 10 is 2 + 8.
    EXPECT_EQ((std::vector<int>{6, 10}), callback_.flags());
    EXPECT_TRUE(other.flags().empty());
    // No disableSensor() here: the listener ends by itself once it has given the all-clear.
    EXPECT_TRUE(waitForListenerGone());
}

TEST_F(EnableTest, DisableWithoutEnableDoesNothing) {
    JshSensorListener* listener = new JshSensorListener();
    listener->disableSensor();
    EXPECT_EQ(0, sensor_sim::stats().disableCalls);
    // A listener that was never enabled has no thread and is not disposed of by disableSensor(),
    // so the test still owns it. After a successful enable this delete would be wrong.
    delete listener;
}

struct EnableFailure {
    const char* name;
    bool sensorPresent;
    bool queueFails;
    const char* message;
    // Zero in both cases, as a creation that fails is not counted.
    int queuesCreated;
};

class EnableFailureTest : public ListenerTest,
                          public ::testing::WithParamInterface<EnableFailure> {};

TEST_P(EnableFailureTest, ReturnsNoDeviceAndLeavesTheListenerToItsOwner) {
    const EnableFailure& c = GetParam();
    sensor_sim::setProximitySensorPresent(c.sensorPresent);
    sensor_sim::setEventQueueCreationFails(c.queueFails);

    JshSensorListener* listener = new JshSensorListener();
    // -19 is -ENODEV, returned for a missing sensor and a failed queue alike; only the log line
    // tells them apart.
    EXPECT_EQ(-19, listener->enableSensor(&callback_, 10));
    EXPECT_EQ(1, countLogged(kProximityTag, c.message, kLogError));
    EXPECT_EQ(1u, loggedTexts(kProximityTag).size());
    EXPECT_FALSE(listener->isRunning());
    EXPECT_EQ(c.queuesCreated, sensor_sim::stats().queuesCreated);
    EXPECT_EQ(0, sensor_sim::stats().enableCalls);
    // Nothing holds it: the owner destroys it, as the speaker helper does.
    delete listener;
    EXPECT_EQ(0, sensor_sim::stats().openQueues);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnableFailureTest,
    ::testing::Values(EnableFailure{"NoSensor", false, false, "Unable to find proximity sensor", 0},
                      EnableFailure{"NoQueue", true, true, "createEventQueue returned NULL", 0}),
    [](const ::testing::TestParamInfo<EnableFailure>& p) { return p.param.name; });

// Makes run() fail as android::Thread::run() does when it cannot create the
// thread: it takes a strong reference for the thread and drops it again.
// A listener nobody else held would be destroyed inside run().
class ThreadlessListener : public JshSensorListener {
public:
    // The flag must outlive the listener, because the destructor writes through this pointer.
    ThreadlessListener(android::status_t status, std::atomic<bool>* destroyed)
        : mStatus(status), mDestroyed(destroyed) {}
    ~ThreadlessListener() override { mDestroyed->store(true); }

    android::status_t run(const char* name, int32_t /*priority*/, size_t /*stack*/) override {
        // Keeps the pointer, not a copy of the text.
        mRunName = name;
        // Returns before any reference is taken, as android::Thread::run() does for a thread that
        // already runs.
        if (mStatus == android::INVALID_OPERATION) return mStatus;
        { android::sp<android::Thread> holdSelf(this); }
        return mStatus;
    }
    const char* runName() const { return mRunName; }

private:
    const android::status_t mStatus;
    std::atomic<bool>* const mDestroyed;
    // Stays null until run() is called, so the comparison of the name also proves that the call
    // was made.
    const char* mRunName = nullptr;
};

class ThreadFailureTest : public ListenerTest,
                          public ::testing::WithParamInterface<android::status_t> {};

TEST_P(ThreadFailureTest, EnabledWithoutReportsAndDisposedOfByDisable) {
    const android::status_t status = GetParam();
    std::atomic<bool> destroyed{false};
    ThreadlessListener* listener = new ThreadlessListener(status, &destroyed);

    EXPECT_EQ(0, listener->enableSensor(&callback_, 0));
    // holdSelf in run() takes the strong count up and down again. The listener survives only if
    // enableSensor() holds a reference of its own across the call; otherwise the count would fall
    // to zero there.
    EXPECT_FALSE(destroyed.load());
    EXPECT_STREQ("audio_sensors_thread", listener->runName());
    EXPECT_EQ(1, countLogged(kProximityTag, "could not run audio_sensors_thread", kLogError));
    EXPECT_EQ(status == android::INVALID_OPERATION ? 1 : 0,
              countLogged(kProximityTag, "invalid operation, thread already running?", kLogDebug));
    EXPECT_EQ(1, sensor_sim::stats().proximityEnabledQueues);
    EXPECT_EQ(0, listener->enableSensor(&callback_, 0));  // enabled: changes nothing

    // Events are pending but nobody reads them; no report comes.
    EXPECT_EQ(1, sensor_sim::deliverEvents({sensor_sim::proximityEvent(3.0f)}));
    // Three polls are 150 ms at the shortened pace. With an idle limit of 0, a running thread
    // would have reported the near reading by then.
    sleepPolls(3);
    EXPECT_TRUE(callback_.flags().empty());

    listener->disableSensor();
    // Checked without waiting: with no thread to hold the listener, disableSensor() drops the last
    // reference itself, and the pointer is dangling from here on.
    EXPECT_TRUE(destroyed.load());
    EXPECT_EQ(0, sensor_sim::stats().openQueues);
}

INSTANTIATE_TEST_SUITE_P(Statuses, ThreadFailureTest,
                         ::testing::Values(android::UNKNOWN_ERROR, android::INVALID_OPERATION),
                         [](const ::testing::TestParamInfo<android::status_t>& p) {
                             return p.param == android::INVALID_OPERATION ? "AlreadyRunning"
                                                                          : "CannotCreate";
                         });

// A listener whose thread runs is destroyed on that thread once it ends.
class ObservedListener : public JshSensorListener {
public:
    // The flag is atomic because the destructor sets it on the listener's thread while the test
    // reads it on its own.
    explicit ObservedListener(std::atomic<bool>* destroyed) : mDestroyed(destroyed) {}
    ~ObservedListener() override { mDestroyed->store(true); }

private:
    std::atomic<bool>* const mDestroyed;
};

TEST_F(EnableTest, DisabledListenerEndsAtItsNextPollAndIsDestroyed) {
    std::atomic<bool> destroyed{false};
    ObservedListener* listener = new ObservedListener(&destroyed);
    ASSERT_EQ(0, listener->enableSensor(&callback_, 10));
    deliver({sensor_sim::proximityEvent(3.0f)});
    // The report proves that the thread is in its loop, so the disable below meets a running
    // listener.
    ASSERT_TRUE(callback_.waitForReports(1, kWaitLimit));

    listener->disableSensor();
    EXPECT_TRUE(waitForListenerGone());
    // A derived destructor runs before the base class releases its fields, the event queue among
    // them, so the flag is set before destruction can close the queue.
    EXPECT_TRUE(destroyed.load());
    EXPECT_EQ((std::vector<int>{5}), callback_.flags());
}

}  // namespace
}  // namespace jovtest
