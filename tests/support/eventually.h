// Polling for a condition that another thread brings about.
#ifndef JOV_TESTS_SUPPORT_EVENTUALLY_H
#define JOV_TESTS_SUPPORT_EVENTUALLY_H

#include <functional>

namespace jovtest {

// Polls `done` every millisecond until it holds (true) or the time runs out
// (false).
bool eventually(const std::function<bool()>& done, int timeoutMs = 10000);

}  // namespace jovtest

#endif  // JOV_TESTS_SUPPORT_EVENTUALLY_H
