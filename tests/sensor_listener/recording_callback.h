// A ProximityCallback that records every report with the time it came, and
// can run an action from within the report (as an owner that disables the
// listener from its callback does).
#ifndef JOV_TESTS_SENSOR_LISTENER_RECORDING_CALLBACK_H
#define JOV_TESTS_SENSOR_LISTENER_RECORDING_CALLBACK_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "jov_proximity_callback.h"

namespace jovtest {

class RecordingCallback : public ProximityCallback {
public:
    using Clock = std::chrono::steady_clock;
    struct Report {
        int flags;
        Clock::time_point at;
    };

    void onProximityCallback(int flags) override {
        std::function<void(int)> action;
        {
            std::lock_guard<std::mutex> lock(mLock);
            mReports.push_back({flags, Clock::now()});
            action = mAction;
        }
        mChanged.notify_all();
        if (action) action(flags);
    }

    // Runs on the listener's thread inside each later report.
    void setAction(std::function<void(int)> action) {
        std::lock_guard<std::mutex> lock(mLock);
        mAction = std::move(action);
    }

    bool waitForReports(size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, timeout, [&] { return mReports.size() >= count; });
    }

    std::vector<Report> reports() {
        std::lock_guard<std::mutex> lock(mLock);
        return mReports;
    }

    std::vector<int> flags() {
        std::lock_guard<std::mutex> lock(mLock);
        std::vector<int> all;
        for (const Report& r : mReports) all.push_back(r.flags);
        return all;
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<Report> mReports;
    std::function<void(int)> mAction;
};

}  // namespace jovtest

#endif  // JOV_TESTS_SENSOR_LISTENER_RECORDING_CALLBACK_H
