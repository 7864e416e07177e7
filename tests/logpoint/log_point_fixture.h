// Shared set-up of the logger tests: a temporary default directory, captured
// log, and helpers to make and check blocks of bytes.
#ifndef JOV_TESTS_LOGPOINT_LOG_POINT_FIXTURE_H
#define JOV_TESTS_LOGPOINT_LOG_POINT_FIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "jov_log_point.h"
#include "support/temp_dir.h"

namespace jovtest {

constexpr char kTag[] = "AudioLogPoint";

// The default directory points at `debugDir()` (not yet created) for the
// duration of each test; the log starts empty.
class LogPointTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& debugDir() const { return mDebugDir; }
    std::string file(const std::string& name) const { return mTemp.file(name); }

    TempDir mTemp;
    std::string mDebugDir;
};

// Polls `done` until it holds or 20 s have passed; true when it held.
bool waitFor(const std::function<bool()>& done);

// `length` bytes of a pattern that differs with `seed`.
std::string patternBytes(size_t length, unsigned seed);

// Number of captured entries of the logger's tag that begin with `prefix`.
int countLoggedStartingWith(const std::string& prefix);

}  // namespace jovtest

#endif  // JOV_TESTS_LOGPOINT_LOG_POINT_FIXTURE_H
