// What the proximity listener reports, and when, for the distances and
// events the sensor delivers. Polls run at a shortened pace.
#include <errno.h>

#include <cmath>
#include <limits>

#include "listener_fixture.h"

namespace jovtest {
namespace {

using Clock = RecordingCallback::Clock;
using ReportsTest = ListenerTest;

// Quiet polls between two reports, measured on the listener's thread. Each
// poll waits its full time-out, so n polls take at least n poll periods
// (less a millisecond each for rounding).
int quietPollsBetween(const RecordingCallback::Report& a, const RecordingCallback::Report& b,
                      int pollMs) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(b.at - a.at).count();
    return static_cast<int>(ms / (pollMs - 1));
}

struct FirstDistance {
    const char* name;
    float distance;
    int firstFlags;
    int allClearFlags;
};

class FirstDistanceTest : public ListenerTest,
                          public ::testing::WithParamInterface<FirstDistance> {};

// Near: first report, then ten quiet polls counted, the all-clear at the
// eleventh. Far: first report, then the all-clear at the first quiet poll.
TEST_P(FirstDistanceTest, FirstStateThenAllClear) {
    const FirstDistance& c = GetParam();
    startListener(10);
    deliver({sensor_sim::proximityEvent(c.distance)});
    ASSERT_TRUE(callback_.waitForReports(2, kWaitLimit));
    ASSERT_TRUE(waitForListenerGone());

    const std::vector<RecordingCallback::Report> reports = callback_.reports();
    ASSERT_EQ(2u, reports.size());
    EXPECT_EQ(c.firstFlags, reports[0].flags);
    EXPECT_EQ(c.allClearFlags, reports[1].flags);
    if ((c.firstFlags & 3) == PROXIMITY_NEAR) {
        EXPECT_GE(quietPollsBetween(reports[0], reports[1], pollMs()), 11);
    } else {
        EXPECT_GE(quietPollsBetween(reports[0], reports[1], pollMs()), 1);
    }
    EXPECT_EQ(1, countLogged(kProximityTag, "proximity callback triggered", kLogDebug));
    EXPECT_EQ(0, sensor_sim::stats().openQueues);
}

INSTANTIATE_TEST_SUITE_P(Distances, FirstDistanceTest,
                         ::testing::Values(FirstDistance{"Near3", 3.0f, 5, 9},
                                           FirstDistance{"NearZero", 0.0f, 5, 9},
                                           FirstDistance{"JustBelowFar", 99.99f, 5, 9},
                                           FirstDistance{"Far100", 100.0f, 6, 10}),
                         [](const ::testing::TestParamInfo<FirstDistance>& p) {
                             return p.param.name;
                         });

// A far state ends at the first quiet poll whatever the idle limit; a near
// state with this limit would take minutes.
TEST_F(ReportsTest, FarIgnoresTheIdleLimit) {
    startListener(100000);
    deliver({sensor_sim::proximityEvent(3.0f)});
    ASSERT_TRUE(callback_.waitForReports(1, kWaitLimit));
    deliver({sensor_sim::proximityEvent(100.0f)});
    ASSERT_TRUE(callback_.waitForReports(2, kWaitLimit));
    EXPECT_TRUE(waitForListenerGone());
    EXPECT_EQ((std::vector<int>{5, 10}), callback_.flags());
}

// Every poll that handled events starts the quiet count again.
TEST_F(ReportsTest, EventsRestartTheQuietCount) {
    startListener(10);
    deliver({sensor_sim::proximityEvent(3.0f)});
    ASSERT_TRUE(callback_.waitForReports(1, kWaitLimit));
    sleepPolls(6);
    deliver({sensor_sim::proximityEvent(4.0f)});
    const Clock::time_point lastEvent = Clock::now();
    ASSERT_TRUE(callback_.waitForReports(2, kWaitLimit));
    ASSERT_TRUE(waitForListenerGone());

    const std::vector<RecordingCallback::Report> reports = callback_.reports();
    ASSERT_EQ(2u, reports.size());
    EXPECT_EQ(9, reports[1].flags);
    // Drained before lastEvent: the poll that read it came before, so eleven
    // quiet polls follow lastEvent less at most one.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(reports[1].at - lastEvent).count();
    EXPECT_GE(ms, 10 * (pollMs() - 1));
}

struct OutOfRange {
    const char* name;
    float distance;
};

class OutOfRangeTest : public ListenerTest, public ::testing::WithParamInterface<OutOfRange> {};

// An out-of-range distance makes the state unknown: no report for it, and
// quiet polls no longer count towards the all-clear. A reading that is not a
// number is one of them: taken as far, it would end a ringtone's attenuation.
TEST_P(OutOfRangeTest, LogsAndForgetsTheState) {
    startListener(10);
    deliver({sensor_sim::proximityEvent(3.0f)});
    ASSERT_TRUE(callback_.waitForReports(1, kWaitLimit));
    sleepPolls(5);
    deliver({sensor_sim::proximityEvent(GetParam().distance)});
    EXPECT_EQ(1, countLogged(kProximityTag, "Error: distance out of range [0,100]", kLogError));
    sleepPolls(20);
    EXPECT_EQ((std::vector<int>{5}), callback_.flags());

    // Known again: a first-state report once more.
    deliver({sensor_sim::proximityEvent(100.0f)});
    ASSERT_TRUE(callback_.waitForReports(3, kWaitLimit));
    EXPECT_EQ((std::vector<int>{5, 6, 10}), callback_.flags());
    EXPECT_TRUE(waitForListenerGone());
}

INSTANTIATE_TEST_SUITE_P(
    Distances, OutOfRangeTest,
    ::testing::Values(OutOfRange{"Above", 150.0f}, OutOfRange{"Negative", -1.0f},
                      OutOfRange{"JustAbove", 100.01f},
                      OutOfRange{"NotANumber", std::numeric_limits<float>::quiet_NaN()},
                      OutOfRange{"NegativeNotANumber", -std::numeric_limits<float>::quiet_NaN()},
                      OutOfRange{"Infinite", std::numeric_limits<float>::infinity()},
                      OutOfRange{"MinusInfinite", -std::numeric_limits<float>::infinity()}),
    [](const ::testing::TestParamInfo<OutOfRange>& p) { return p.param.name; });

TEST_F(ReportsTest, UnknownStateNeverCountsTowardsTheAllClear) {
    JshSensorListener* listener = startListener(10);
    sleepPolls(20);
    EXPECT_TRUE(callback_.flags().empty());
    listener->disableSensor();
    EXPECT_TRUE(waitForListenerGone());
    EXPECT_TRUE(callback_.flags().empty());
}

// The state before the latest event is already known when two come together.
TEST_F(ReportsTest, TwoEventsInOneBatchGiveNoFirstStateReport) {
    startListener(10);
    deliver({sensor_sim::proximityEvent(3.0f), sensor_sim::proximityEvent(100.0f)});
    ASSERT_TRUE(callback_.waitForReports(1, kWaitLimit));
    EXPECT_TRUE(waitForListenerGone());
    EXPECT_EQ((std::vector<int>{10}), callback_.flags());
}

// More than one read's worth (8 events) is read within the same callback.
TEST_F(ReportsTest, LargeBatchIsReadCompletely) {
    startListener(10);
    std::vector<ASensorEvent> batch;
    for (int i = 0; i < 11; ++i) batch.push_back(sensor_sim::proximityEvent(3.0f));
    batch.push_back(sensor_sim::proximityEvent(100.0f));
    deliver(batch);
    ASSERT_TRUE(callback_.waitForReports(1, kWaitLimit));
    EXPECT_TRUE(waitForListenerGone());
    EXPECT_EQ((std::vector<int>{10}), callback_.flags());
    EXPECT_GE(sensor_sim::stats().reads, 3);  // 8, 4, then nothing pending
}

TEST_F(ReportsTest, EventsOfOtherTypesAreSkipped) {
    startListener(10);
    deliver({sensor_sim::eventOfType(ASENSOR_TYPE_ACCELEROMETER, 3.0f),
             sensor_sim::eventOfType(ASENSOR_TYPE_LIGHT, 100.0f)});
    sleepPolls(15);
    EXPECT_TRUE(callback_.flags().empty());

    // Beside a proximity event, only that one counts: a single change.
    deliver({sensor_sim::eventOfType(ASENSOR_TYPE_LIGHT, 3.0f), sensor_sim::proximityEvent(100.0f),
             sensor_sim::eventOfType(ASENSOR_TYPE_GYROSCOPE, 3.0f)});
    ASSERT_TRUE(callback_.waitForReports(2, kWaitLimit));
    EXPECT_EQ((std::vector<int>{6, 10}), callback_.flags());
    EXPECT_TRUE(waitForListenerGone());
}

TEST_F(ReportsTest, IdleLimitZeroClearsAtTheFirstQuietPollWhateverTheState) {
    startListener(0);
    ASSERT_TRUE(callback_.waitForReports(1, kWaitLimit));
    EXPECT_TRUE(waitForListenerGone());
    EXPECT_EQ((std::vector<int>{PROXIMITY_UNKNOWN | PROXIMITY_ALL_CLEAR}), callback_.flags());
}

TEST_F(ReportsTest, IdleLimitZeroAfterNear) {
    // The real one-second poll: time to deliver before the first poll times out.
    jov::setPaceDivisorForTest(1);
    JshSensorListener* listener = new JshSensorListener();
    ASSERT_EQ(0, listener->enableSensor(&callback_, 0));
    deliver({sensor_sim::proximityEvent(3.0f)});
    ASSERT_TRUE(callback_.waitForReports(2, kWaitLimit));
    EXPECT_TRUE(waitForListenerGone());
    EXPECT_EQ((std::vector<int>{5, 9}), callback_.flags());
}

struct ReadResult {
    const char* name;
    int status;
    const char* logged;  // nullptr: nothing logged
};

class ReadResultTest : public ListenerTest, public ::testing::WithParamInterface<ReadResult> {};

// A failed read is logged and the queue stays registered: later events are
// still read.
TEST_P(ReadResultTest, LoggedAndStillListening) {
    const ReadResult& c = GetParam();
    startListener(10);
    ASSERT_EQ(1, sensor_sim::deliverReadResult(c.status));
    ASSERT_TRUE(sensor_sim::waitForDrained(kWaitLimit));
    deliver({sensor_sim::proximityEvent(100.0f)});
    ASSERT_TRUE(callback_.waitForReports(2, kWaitLimit));
    EXPECT_TRUE(waitForListenerGone());
    EXPECT_EQ((std::vector<int>{6, 10}), callback_.flags());
    if (c.logged != nullptr) {
        EXPECT_EQ(1, countLogged(kProximityTag, c.logged, kLogDebug));
    } else {
        EXPECT_FALSE(loggedContaining(kProximityTag, "failed to read events"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Results, ReadResultTest,
    ::testing::Values(ReadResult{"IoError", -EIO, "failed to read events: Input/output error"},
                      ReadResult{"BadFd", -EBADF, "failed to read events: Bad file descriptor"},
                      ReadResult{"NothingPending", -EAGAIN, nullptr},
                      ReadResult{"Zero", 0, nullptr}),
    [](const ::testing::TestParamInfo<ReadResult>& p) { return p.param.name; });

// The owner may disable the listener from within a report (the speaker
// helper does, for an all-clear and for a ringtone's first report).
TEST_F(ReportsTest, DisablingFromWithinTheFirstReport) {
    JshSensorListener* listener = startListener(10);
    callback_.setAction([listener](int flags) {
        if ((flags & PROXIMITY_FIRST_STATE) != 0) listener->disableSensor();
    });
    deliver({sensor_sim::proximityEvent(3.0f)});
    ASSERT_TRUE(callback_.waitForReports(1, kWaitLimit));
    EXPECT_TRUE(waitForListenerGone());
    EXPECT_EQ((std::vector<int>{5}), callback_.flags());
    EXPECT_EQ(1, sensor_sim::stats().disableCalls);
}

TEST_F(ReportsTest, DisablingFromWithinTheAllClear) {
    JshSensorListener* listener = startListener(10);
    callback_.setAction([listener](int flags) {
        if ((flags & PROXIMITY_ALL_CLEAR) != 0) listener->disableSensor();
    });
    deliver({sensor_sim::proximityEvent(100.0f)});
    ASSERT_TRUE(callback_.waitForReports(2, kWaitLimit));
    EXPECT_TRUE(waitForListenerGone());
    EXPECT_EQ((std::vector<int>{6, 10}), callback_.flags());
    EXPECT_EQ(1, sensor_sim::stats().disableCalls);
}

}  // namespace
}  // namespace jovtest
