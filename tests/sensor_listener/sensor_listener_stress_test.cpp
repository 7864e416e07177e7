// Several owners enabling and disabling listeners while the sensor sends
// events and read errors: under ThreadSanitizer, no race and no deadlock.
#include <errno.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>

#include "listener_fixture.h"

namespace jovtest {
namespace {

// Owns at most one listener at a time under one lock, as the speaker helper
// does: it disables and forgets its listener on an all-clear or a first far
// report, and at random from its own thread.
class Owner : public ProximityCallback {
public:
    // Runs on the listener's thread. Because enable() holds the same lock until mListener is set,
    // a report that comes before enableSensor() has returned waits here and then finds the
    // pointer.
    void onProximityCallback(int flags) override {
        std::lock_guard<std::mutex> lock(mLock);
        ++mReports;
        // For 6, the first-state bit 4 is set and 6 & 3 is 2, which is far. A first near report is
        // 5, with 5 & 3 = 1, and keeps the listener.
        const bool firstFar = (flags & PROXIMITY_FIRST_STATE) != 0 && (flags & 3) == PROXIMITY_FAR;
        // The pointer can be null here: disable() may have cleared it while this report was
        // waiting for the lock.
        if (((flags & PROXIMITY_ALL_CLEAR) != 0 || firstFar) && mListener != nullptr) {
            mListener->disableSensor();
            mListener = nullptr;
        }
    }

    void enable(int idleLimit) {
        std::lock_guard<std::mutex> lock(mLock);
        if (mListener != nullptr) return;
        JshSensorListener* listener = new JshSensorListener();
        // After success the listener disposes of itself once disabled, so the owner just forgets
        // the pointer. After a failure nothing else holds it and the owner must delete it.
        if (listener->enableSensor(this, idleLimit) == 0) {
            mListener = listener;
        } else {
            delete listener;
        }
    }

    void disable() {
        std::lock_guard<std::mutex> lock(mLock);
        if (mListener == nullptr) return;
        // Called with the lock held. This works as long as disableSensor() does not wait for the
        // listener's thread, which may itself be waiting for this lock in a report.
        mListener->disableSensor();
        mListener = nullptr;
    }

    int reports() {
        std::lock_guard<std::mutex> lock(mLock);
        return mReports;
    }

private:
    std::mutex mLock;
    // Non-null only while this owner has an enabled listener. Guarded by mLock.
    JshSensorListener* mListener = nullptr;
    int mReports = 0;
};

class StressTest : public ListenerTest {
protected:
    void SetUp() override {
        ListenerTest::SetUp();
        jov::setPaceDivisorForTest(100);  // 10 ms polls
        setLogEcho(false);
    }
    void TearDown() override {
        setLogEcho(true);
        ListenerTest::TearDown();
    }
};

TEST_F(StressTest, OwnersSensorAndListenersTogether) {
    constexpr int kOwners = 4;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    std::atomic<bool> stop{false};
    std::atomic<int> enables{0};

    std::thread sensor([&] {
        // Each thread has its own generator with a fixed seed, so the random picks repeat from run
        // to run, though the interleaving does not.
        std::mt19937 rng(1);
        const float distances[] = {0.0f, 3.0f, 100.0f, 150.0f, -1.0f};
        while (!stop.load()) {
            // Out of ten picks, 0 gives a read error, 1 a batch of three events, and the other
            // eight a single event.
            const unsigned pick = rng() % 10;
            if (pick == 0) {
                sensor_sim::deliverReadResult(-EIO);
            } else if (pick == 1) {
                sensor_sim::deliverEvents({sensor_sim::proximityEvent(distances[rng() % 5]),
                                           sensor_sim::eventOfType(ASENSOR_TYPE_LIGHT, 1.0f),
                                           sensor_sim::proximityEvent(distances[rng() % 5])});
            } else {
                sensor_sim::deliverEvents({sensor_sim::proximityEvent(distances[rng() % 5])});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1 + rng() % 4));
        }
    });

    // Sized once and never grown: an Owner holds a mutex and cannot be moved, and the listeners
    // keep pointers to these elements.
    std::vector<Owner> owners(kOwners);
    std::vector<std::thread> threads;
    for (int i = 0; i < kOwners; ++i) {
        // The index is captured by value, because the loop changes it while the threads run.
        threads.emplace_back([&, i] {
            std::mt19937 rng(100 + i);
            while (std::chrono::steady_clock::now() < deadline) {
                owners[i].enable(static_cast<int>(rng() % 3));
                ++enables;
                std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 30));
                if (rng() % 2 == 0) owners[i].disable();
            }
            owners[i].disable();
        });
    }
    // The owners finish first, so their last disables still happen while events arrive. The sensor
    // thread is stopped after that.
    for (std::thread& t : threads) t.join();
    stop.store(true);
    sensor.join();

    // Must come before the owners go out of scope, since a listener that is still ending may be
    // calling into one.
    EXPECT_TRUE(waitForListenerGone());
    EXPECT_EQ(0, sensor_sim::stats().proximityEnabledQueues);
    int reports = 0;
    for (Owner& owner : owners) reports += owner.reports();
    // Counts calls to enable(), including those that found a listener already there. With sleeps
    // of at most 29 ms, three seconds allow about 100 rounds per owner, so 10 each leaves room for
    // a slow machine.
    EXPECT_GT(enables.load(), kOwners * 10);
    EXPECT_GT(reports, 0);
}

}  // namespace
}  // namespace jovtest
