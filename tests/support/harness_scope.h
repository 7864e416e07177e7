// Marks test-harness code that runs on a thread an allocation probe may have
// armed (support/probe/alloc_probe.h), such as the log capture that the
// library's own log calls reach: while a HarnessScope lives, the probe
// neither counts nor refuses what the thread allocates. Part of every test
// program, with or without the probe.
#ifndef JOV_TESTS_SUPPORT_HARNESS_SCOPE_H
#define JOV_TESTS_SUPPORT_HARNESS_SCOPE_H

namespace jovtest {

class HarnessScope {
public:
    HarnessScope();
    ~HarnessScope();
    HarnessScope(const HarnessScope&) = delete;
    HarnessScope& operator=(const HarnessScope&) = delete;

    // True while the calling thread is inside a HarnessScope.
    static bool active();
};

}  // namespace jovtest

#endif  // JOV_TESTS_SUPPORT_HARNESS_SCOPE_H
