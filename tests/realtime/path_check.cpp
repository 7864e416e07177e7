/*
 * Holds each probed call to per-call upper limits and keeps the evidence for a failure message.
 * run() in the header passes one call's counts at a time to note(), which updates the maxima and
 * remembers the first call over a limit; kept() turns those totals into a verdict. Verdicts
 * gathers the results of several checks, so a table of cases is reported as one.
 */
#include "realtime/path_check.h"

#include <algorithm>
#include <utility>

namespace jovtest {

PathCheck::PathCheck(CallProbe& probe, std::string what, Promise promise)
    : mProbe(probe), mWhat(std::move(what)), mPromise(promise) {}

void PathCheck::note(const CallCounts& c, bool growth) {
    ++mCalls;
    if (growth) ++mGrowthCalls;
    mMost.allocations = std::max(mMost.allocations, c.allocations);
    mMost.frees = std::max(mMost.frees, c.frees);
    mMost.locks = std::max(mMost.locks, c.locks);
    mMost.waits = std::max(mMost.waits, c.waits);
    mMost.wakes = std::max(mMost.wakes, c.wakes);
    mMost.systemCalls = std::max(mMost.systemCalls, c.systemCalls);
    if (mOnlyLock != nullptr) {
        size_t seen = 0;
        const void* const* locks = mProbe.locksSeen(&seen);
        for (size_t i = 0; i < seen; ++i) {
            if (locks[i] != mOnlyLock) ++mOtherLocks;
        }
    }
    // Growth lifts the two heap limits only. Under a promise of {1, 0, 0, 0}, one allocation
    // breaks an ordinary call but not one that grew, while a second lock breaks either.
    const bool heapBroken =
        !growth && (c.allocations > mPromise.allocations || c.frees > mPromise.frees);
    const bool broken = heapBroken || c.waits > 0 || c.systemCalls > 0 ||
                        c.locks > mPromise.locks || c.wakes > mPromise.wakes;
    if (!broken) return;
    if (mBroken == 0) {
        mFirstBroken = c;
        // mCalls already includes this call, so the number counts from 1 at the first probed call,
        // without the warm-up.
        mFirstBrokenCall = mCalls;
    }
    ++mBroken;
}

::testing::AssertionResult PathCheck::kept() const {
    // A check that never reached probing() fails here instead of passing on no evidence.
    if (mCalls == 0) return ::testing::AssertionFailure() << mWhat << ": no call was probed";
    if (mOtherLocks > 0) {
        return ::testing::AssertionFailure()
               << mWhat << ": " << mOtherLocks << " acquisitions of a lock the header doesn't name";
    }
    if (mBroken == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << mWhat << ": " << mBroken << " of " << mCalls
           << " calls broke the header's promise (at most " << mPromise.allocations
           << " allocation(s), " << mPromise.frees << " free(s), " << mPromise.locks << " lock(s), "
           << mPromise.wakes << " wake(s), no wait, no system call; " << mGrowthCalls
           << " calls that grew were let allocate); the first, call " << mFirstBrokenCall << ": "
           << mFirstBroken << "; the most per call: " << mMost;
}

void Verdicts::add(const PathCheck& check) {
    ++mChecks;
    const ::testing::AssertionResult kept = check.kept();
    if (kept) return;
    // Tested before the increment, so the first four broken checks are quoted and later ones are
    // only counted.
    if (mBroken < kShown) mShown += std::string("\n  ") + kept.message();
    ++mBroken;
}

::testing::AssertionResult Verdicts::allKept() const {
    if (mBroken == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << mBroken << " of " << mChecks << " checks broken; the first ones:" << mShown;
}

void RealTimeTest::SetUp() {
    mProbe.disarm();
    ASSERT_TRUE(CallProbe::interposed()) << "the probe is not linked into this program";
}

}  // namespace jovtest
