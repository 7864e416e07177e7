// Common set-up of the listener tests: a fresh simulated sensor, an empty log,
// a shortened poll (unless a test asks for the real pace), and at the end a
// check that every listener has gone (its event queue closed), so that no
// thread outlives the test's callback.
#ifndef JOV_TESTS_SENSOR_LISTENER_LISTENER_FIXTURE_H
#define JOV_TESTS_SENSOR_LISTENER_LISTENER_FIXTURE_H

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "common/pacing.h"
#include "jov_sensor_listener.h"
#include "recording_callback.h"
#include "sensor_sim/simulated_sensor.h"
#include "support/log_capture.h"

namespace jovtest {

constexpr const char* kProximityTag = "JovSpeakerHelperProximity";
constexpr int kLogError = 6;
constexpr int kLogDebug = 3;
constexpr std::chrono::milliseconds kWaitLimit{10000};

class ListenerTest : public ::testing::Test {
protected:
    // Polls of 50 ms instead of one second.
    static constexpr int kPaceDivisor = 20;

    void SetUp() override {
        sensor_sim::reset();
        clearLog();
        jov::setPaceDivisorForTest(kPaceDivisor);
    }

    void TearDown() override {
        EXPECT_TRUE(sensor_sim::waitForOpenQueues(0, kWaitLimit)) << "a listener is still alive";
        // libutils complains here about references mishandled.
        EXPECT_TRUE(loggedTexts("RefBase").empty());
        jov::setPaceDivisorForTest(1);
    }

    static int pollMs() { return jov::pacedMs(1000); }
    static void sleepPolls(int polls) {
        std::this_thread::sleep_for(std::chrono::milliseconds(polls * pollMs()));
    }

    // A listener enabled with callback_, once the sensor is on.
    JshSensorListener* startListener(int idleLimit) {
        JshSensorListener* listener = new JshSensorListener();
        EXPECT_EQ(0, listener->enableSensor(&callback_, idleLimit));
        EXPECT_TRUE(sensor_sim::waitForProximityEnabled(kWaitLimit));
        return listener;
    }

    // Delivers one batch and waits until the listener has read all of it.
    static void deliver(const std::vector<ASensorEvent>& batch) {
        ASSERT_EQ(1, sensor_sim::deliverEvents(batch));
        ASSERT_TRUE(sensor_sim::waitForDrained(kWaitLimit));
    }

    static bool waitForListenerGone() { return sensor_sim::waitForOpenQueues(0, kWaitLimit); }

    RecordingCallback callback_;
};

}  // namespace jovtest

#endif  // JOV_TESTS_SENSOR_LISTENER_LISTENER_FIXTURE_H
