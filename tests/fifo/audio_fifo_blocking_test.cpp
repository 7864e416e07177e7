// Blocking push, read and wait: their one-second time-outs, what wakes them,
// and what they leave behind when they give up.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/pacing.h"
#include "fifo/fifo_test_support.h"
#include "jov_audio_fifo.h"
#include "support/log_capture.h"

namespace {

using fifotest::awaitNewDeadline;
using fifotest::drain;
using fifotest::sameTime;
using Samples = std::vector<short>;

const char kTag[] = "AudioFifo";
const char kReadTimedOut[] =
    "AudioFifo::blockingRead() timed out waiting for data; returning 0 samples\n";
const char kWaitTimedOut[] = "AudioFifo::waitForSamples() timed out\n";
const int kPollLimitMs = 5000;
const int kFastPace = 20;  // one-second waits become 50 ms

// Builds the whole expected message, so the tests also check the sample count it names.
std::string pushTimedOut(int count) {
    return "AudioFifo::blockingPush() timed out waiting for space; discarding " +
           std::to_string(count) + " samples\n";
}

class AudioFifoBlocking : public ::testing::Test {
protected:
    void SetUp() override {
        jov::setPaceDivisorForTest(1);
        jovtest::clearLog();
    }
    // The divisor outlives the fixture, so a test that speeds up the waits must not leave them
    // short for the next one.
    void TearDown() override { jov::setPaceDivisorForTest(1); }

    // Blocks until a thread is in a timed wait on the FIFO.
    timespec awaitWaiter(const timespec& previous) {
        // A wait is recognised by the FIFO's deadline changing from the previous one; a zeroed
        // timespec stands for no wait so far. Passing the returned value to the next call detects
        // the next wait. If none starts within kPollLimitMs the test is marked failed but carries
        // on.
        const timespec d = awaitNewDeadline(mFifo, previous, kPollLimitMs);
        EXPECT_FALSE(sameTime(d, previous)) << "no thread started waiting";
        return d;
    }

    AudioFifo mFifo;
};

TEST_F(AudioFifoBlocking, BlockingReadGivesUpAfterOneSecondAtRealPace) {
    Samples out(10, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(mFifo.blockingRead(out.data(), 10), 0u);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The bound is a little under one second to leave room for timer differences. There is no
    // upper bound, so a busy machine cannot fail the test.
    EXPECT_GE(elapsed, std::chrono::milliseconds(900));
    EXPECT_EQ(jovtest::countLogged(kTag, kReadTimedOut, 6), 1);
    // The mark takes the size of the request even though the read gave up.
    EXPECT_EQ(AudioFifoTestPeer::highWaterMark(mFifo), 10u);
}

TEST_F(AudioFifoBlocking, BlockingReadTimeOutTakesNothingEvenWithSamplesQueued) {
    jov::setPaceDivisorForTest(kFastPace);
    Samples in = {1, 2, 3, 4, 5};
    mFifo.push(in.data(), 5);
    Samples out(10, 0);
    // It is all or nothing: with 5 queued and 10 wanted the call returns 0 and not 5, and the five
    // stay in the queue in order.
    EXPECT_EQ(mFifo.blockingRead(out.data(), 10), 0u);
    EXPECT_EQ(jovtest::countLogged(kTag, kReadTimedOut, 6), 1);
    EXPECT_EQ(drain(mFifo), in);
}

TEST_F(AudioFifoBlocking, BlockingReadWaitsUntilEnoughSamplesArrive) {
    Samples out(6, 0);
    unsigned int got = 0;
    // got and out are written by the reader thread and looked at only after join(), so they need
    // no lock.
    std::thread reader([&] { got = mFifo.blockingRead(out.data(), 6); });
    timespec d = awaitWaiter(timespec{});
    Samples first = {1, 2, 3};
    mFifo.push(first.data(), 3);
    // Without this pause the second push could land before the reader woke, and the case of being
    // woken while still short would go untested.
    d = awaitWaiter(d);  // woken, still short, waiting again
    Samples second = {4, 5, 6, 7};
    mFifo.push(second.data(), 4);
    reader.join();
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(out, (Samples{1, 2, 3, 4, 5, 6}));
    // 3 + 4 samples arrived and 6 were taken, so the surplus one stays queued.
    EXPECT_EQ(mFifo.size(), 1u);
    EXPECT_EQ(jovtest::countLogged(kTag, kReadTimedOut), 0);
}

TEST_F(AudioFifoBlocking, WaitForSamplesGivesUpWithItsMessage) {
    jov::setPaceDivisorForTest(kFastPace);
    Samples in = {1, 2};
    mFifo.push(in.data(), 2);
    mFifo.waitForSamples(3);
    // waitForSamples returns nothing, so the log is the only sign that it gave up. The samples
    // already there are not consumed.
    EXPECT_EQ(jovtest::countLogged(kTag, kWaitTimedOut, 6), 1);
    EXPECT_EQ(AudioFifoTestPeer::highWaterMark(mFifo), 3u);
    EXPECT_EQ(mFifo.size(), 2u);
}

TEST_F(AudioFifoBlocking, WaitForSamplesReturnsOnceTheyAreThere) {
    std::thread waiter([&] { mFifo.waitForSamples(4); });
    // Makes sure the thread is really waiting; otherwise the push might come first and the call
    // would return without having been woken.
    awaitWaiter(timespec{});
    Samples in = {1, 2, 3, 4};
    mFifo.push(in.data(), 4);
    waiter.join();
    EXPECT_EQ(jovtest::countLogged(kTag, kWaitTimedOut), 0);
    EXPECT_EQ(mFifo.size(), 4u);
}

TEST_F(AudioFifoBlocking, HighWaterMarkOnlyGrows) {
    jov::setPaceDivisorForTest(kFastPace);
    Samples out(10, 0);
    mFifo.waitForSamples(8);
    mFifo.blockingRead(out.data(), 3);
    mFifo.clear();
    mFifo.setOutputFormat(16000, 1);
    // The first wait sets the mark to 8. The smaller request of 3, clear() and the format change
    // each leave it there.
    EXPECT_EQ(AudioFifoTestPeer::highWaterMark(mFifo), 8u);
}

TEST_F(AudioFifoBlocking, BlockingPushWaitsUntilAReadEmptiesTheFifo) {
    Samples queued = {1, 2, 3, 4};
    mFifo.push(queued.data(), 4);
    Samples late = {9, 9, 9};
    std::thread pusher([&] { mFifo.blockingPush(late.data(), 3); });
    // The pusher waits while more samples are queued than the high-water mark. No blocking read or
    // wait has raised the mark here, so the 4 queued are too many.
    timespec d = awaitWaiter(timespec{});

    Samples out(2, 0);
    ASSERT_EQ(mFifo.read(out.data(), 2), 2u);
    // A plain read does not raise the mark either: had read(2) set it to 2, the two samples left
    // would no longer hold the pusher back.
    d = awaitWaiter(d);  // two still queued: woken and waiting again
    EXPECT_EQ(mFifo.size(), 2u);

    ASSERT_EQ(mFifo.read(out.data(), 2), 2u);
    EXPECT_EQ(out, (Samples{3, 4}));
    pusher.join();
    // The queue was empty when the pusher went ahead, so its three samples are all there is, and
    // none were dropped.
    EXPECT_EQ(drain(mFifo), late);
    EXPECT_EQ(jovtest::countLogged(kTag, pushTimedOut(3)), 0);
}

TEST_F(AudioFifoBlocking, BlockingPushDropsItsSamplesAfterTheTimeOut) {
    jov::setPaceDivisorForTest(kFastPace);
    Samples queued = {1, 2, 3, 4};
    mFifo.push(queued.data(), 4);
    Samples late = {9, 9, 9};
    mFifo.blockingPush(late.data(), 3);
    EXPECT_EQ(jovtest::countLogged(kTag, pushTimedOut(3), 6), 1);
    // The whole late block is discarded, not just a part, and what was queued before is untouched.
    EXPECT_EQ(drain(mFifo), queued);
}

TEST_F(AudioFifoBlocking, BlockingPushLogsTheCountTheCallerGave) {
    jov::setPaceDivisorForTest(kFastPace);
    mFifo.setInputFormat(8000, 2);  // folding would halve the count
    Samples queued = {1, 1};
    // The two samples are one stereo frame and fold into a single queued one, which is enough to
    // make the next push wait.
    mFifo.push(queued.data(), 2);
    // An odd count on a stereo input: counted after folding it would be smaller, yet the message
    // has to name the 5 passed in.
    Samples late = {5, 5, 6, 6, 7};
    mFifo.blockingPush(late.data(), 5);
    EXPECT_EQ(jovtest::countLogged(kTag, pushTimedOut(5)), 1);
}

TEST_F(AudioFifoBlocking, BlockingPushStoresAtOnceUpToTheHighWaterMark) {
    jov::setPaceDivisorForTest(kFastPace);
    mFifo.waitForSamples(10);  // times out, leaving the mark at 10
    jovtest::clearLog();
    Samples in(10, 1);
    mFifo.push(in.data(), 10);
    // The test is made on what is queued before the push, not on the result, so these three are
    // stored and take the queue to 13, past the mark of 10.
    mFifo.blockingPush(in.data(), 3);  // 10 queued is not above the mark
    EXPECT_EQ(mFifo.size(), 13u);
    mFifo.blockingPush(in.data(), 3);  // 13 is
    EXPECT_EQ(mFifo.size(), 13u);
    EXPECT_EQ(jovtest::countLogged(kTag, pushTimedOut(3)), 1);
}

// Something that should wake a thread waiting in the FIFO, which then finds
// its condition unmet and waits again with a fresh deadline.
struct Wakeup {
    const char* name;
    bool waiterPushes;  // blockingPush waiter (space) or blockingRead waiter (data)
    std::function<void(AudioFifo&)> wake;
};

class AudioFifoWakeup : public AudioFifoBlocking, public ::testing::WithParamInterface<Wakeup> {};

TEST_P(AudioFifoWakeup, WakesTheWaiterWhichWaitsAgain) {
    const Wakeup& w = GetParam();
    Samples queued = {1, 2, 3, 4};
    Samples late = {7, 8};
    Samples out(8, 0);
    std::thread waiter;
    if (w.waiterPushes) {
        mFifo.push(queued.data(), 4);
        waiter = std::thread([&] { mFifo.blockingPush(late.data(), 2); });
    } else {
        waiter = std::thread([&] { mFifo.blockingRead(out.data(), 8); });
    }
    // The first deadline is the baseline: a waiter that is woken and waits again sets a later one,
    // which is how the second awaitWaiter call knows that the wake-up arrived.
    const timespec first = awaitWaiter(timespec{});
    w.wake(mFifo);
    awaitWaiter(first);

    // Let the waiter finish the normal way.
    if (w.waiterPushes) {
        Samples sink(16, 0);
        // Asks for more than can be queued, so the read takes the four samples and leaves the FIFO
        // empty, which lets the pusher through.
        mFifo.read(sink.data(), 16);
    } else {
        Samples more(8, 5);
        // The reader wants 8 and none of the reader cases adds a sample, so these eight are
        // exactly enough.
        mFifo.push(more.data(), 8);
    }
    waiter.join();
    // Guards against a false pass: a waiter that ran into its time-out instead of being served
    // would have logged it.
    EXPECT_FALSE(jovtest::loggedContaining(kTag, "timed out"));
}

// Each action signals without satisfying the waiter. In RaisingTheMarkWakesAPusher,
// waitForSamples(2) returns at once because 4 are queued, and lifts the mark to 2; 4 is still
// above that, so the pusher goes back to waiting.
INSTANTIATE_TEST_SUITE_P(Cases, AudioFifoWakeup,
                         ::testing::Values(Wakeup{"SignalThreadsWakesAPusher", true,
                                                  [](AudioFifo& f) { f.signalThreads(); }},
                                           Wakeup{"SignalThreadsWakesAReader", false,
                                                  [](AudioFifo& f) { f.signalThreads(); }},
                                           Wakeup{"ReadOfZeroWakesAPusher", true,
                                                  [](AudioFifo& f) {
                                                      short none[1];
                                                      // Nothing is taken out, yet the read still signals
                                                      // waiting pushers.
                                                      EXPECT_EQ(f.read(none, 0), 0u);
                                                  }},
                                           Wakeup{"RaisingTheMarkWakesAPusher", true,
                                                  [](AudioFifo& f) { f.waitForSamples(2); }},
                                           Wakeup{"EmptyPushWakesAReader", false,
                                                  [](AudioFifo& f) {
                                                      short none[1] = {0};
                                                      f.push(none, 0);
                                                  }}),
                         [](const ::testing::TestParamInfo<Wakeup>& c) { return c.param.name; });

}  // namespace
