// Polling for a condition that another thread brings about.
#ifndef JOV_TESTS_SUPPORT_EVENTUALLY_H
#define JOV_TESTS_SUPPORT_EVENTUALLY_H

#include <functional>

namespace jovtest {

// Polls `done` every millisecond until it holds (true) or the time runs out
// (false).
bool eventually(const std::function<bool()>& done, int timeoutMs = 10000);

// Runs `work` on a thread of its own and waits for it to return. A call that
// hangs fails the test instead of hanging the suite: after timeoutMs the
// process ends at once, with `what` named on stderr (the hung thread can't
// be reclaimed). The bound is a safety net, never what a test measures.
void returnsWithin(const char* what, const std::function<void()>& work, int timeoutMs = 30000);

}  // namespace jovtest

#endif  // JOV_TESTS_SUPPORT_EVENTUALLY_H
