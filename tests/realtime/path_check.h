// The real-time check of one audio-path call: after warm-up, every call made
// under the probe is held to what the call's header promises, as upper bounds
// per call; waits and system calls are never allowed.
#ifndef JOV_TESTS_REALTIME_PATH_CHECK_H
#define JOV_TESTS_REALTIME_PATH_CHECK_H

#include <gtest/gtest.h>

#include <string>

#include "support/probe/call_probe.h"

namespace jovtest {

// Steps run before the calls are probed (converters primed, chunks and
// queues at their working size, writer threads started), then probed.
constexpr int kWarmUpSteps = 40;
constexpr int kProbedSteps = 60;

// What a call's header allows it per call.
struct Promise {
    size_t locks = 0;        // lock acquisitions
    size_t wakes = 0;        // wake-ups of a waiting thread
    size_t allocations = 0;  // heap allocations
    size_t frees = 0;        // heap blocks given back
};
// Computing only: no allocation, free, lock, wait, wake or system call.
constexpr Promise kComputesOnly{};

class PathCheck {
public:
    // `what` names the call and its scenario in failure messages.
    PathCheck(CallProbe& probe, std::string what, Promise promise);

    // Runs `call`: unprobed until probing() was called, then under the probe,
    // holding its counts to the promise.
    template <typename F>
    void run(F call) {
        run(call, [] { return false; });
    }
    // The same, for a call that the header lets allocate when it needs more
    // room than any call before: `grew`, asked after the call and outside the
    // probe, says whether it did; such a call is held to the promise in all
    // but allocations and frees.
    template <typename F, typename G>
    void run(F call, G grew) {
        if (!mProbing) {
            call();
            grew();
            return;
        }
        mProbe.reset();
        mProbe.arm();
        call();
        mProbe.disarm();
        const CallCounts counts = mProbe.counts();
        note(counts, grew());
    }

    void probing() { mProbing = true; }
    // Every lock a probed call takes must be this one.
    void onlyLock(const void* lock) { mOnlyLock = lock; }

    // Success when every probed call kept the promise and at least one ran.
    ::testing::AssertionResult kept() const;

private:
    void note(const CallCounts& counts, bool growth);

    CallProbe& mProbe;
    const std::string mWhat;
    const Promise mPromise;
    bool mProbing = false;
    const void* mOnlyLock = nullptr;
    size_t mOtherLocks = 0;
    size_t mCalls = 0;
    size_t mGrowthCalls = 0;
    size_t mBroken = 0;
    CallCounts mFirstBroken;
    size_t mFirstBrokenCall = 0;
    CallCounts mMost;
};

// The verdicts of many checks (a table of formats): the first few broken
// ones in full, and how many there were.
class Verdicts {
public:
    void add(const PathCheck& check);
    ::testing::AssertionResult allKept() const;

private:
    static constexpr size_t kShown = 4;
    size_t mChecks = 0;
    size_t mBroken = 0;
    std::string mShown;
};

// A probe made for one test, disarmed until a check runs a call.
class RealTimeTest : public ::testing::Test {
protected:
    void SetUp() override;

    CallProbe mProbe;
};

}  // namespace jovtest

#endif  // JOV_TESTS_REALTIME_PATH_CHECK_H
