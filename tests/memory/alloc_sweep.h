// The out-of-memory sweep. A scenario runs once to count the allocations its
// calls into the library make, then once more for each of them, that one
// refused (null, or std::bad_alloc from a throwing new), and checks its
// invariants every time: no memory error (the AddressSanitizer build reports
// those), nothing lost without a line in the log, nothing delivered twice or
// out of order, and the object still usable afterwards.
#ifndef JOV_TESTS_MEMORY_ALLOC_SWEEP_H
#define JOV_TESTS_MEMORY_ALLOC_SWEEP_H

#include <android/log.h>
#include <gtest/gtest.h>
#include <stddef.h>

#include "support/log_capture.h"
#include "support/probe/alloc_probe.h"

namespace jovtest {

// Runs `call` with the probe armed.
template <typename Call>
auto armed(AllocProbe& probe, Call call) {
    struct Disarm {
        AllocProbe& probe;
        ~Disarm() { probe.disarm(); }
    } disarm{probe};
    probe.arm();
    return call();
}

// The sweep: `scenario(probe, refused)` runs with the probe disarmed and arms
// it around its calls into the library; `refused` is the allocation refused in
// this run: 0 in the counting run, kEveryAllocation in a last run that refuses
// them all. Returns the number of allocations counted.
constexpr size_t kEveryAllocation = static_cast<size_t>(-1);

template <typename Scenario>
size_t sweep(Scenario scenario) {
    size_t total = 0;
    {
        AllocProbe probe;
        probe.disarm();
        scenario(probe, size_t{0});
        total = probe.allocations();
    }
    for (size_t k = 1; k <= total && !::testing::Test::HasFatalFailure(); ++k) {
        SCOPED_TRACE(testing::Message() << "allocation " << k << " of " << total << " refused");
        AllocProbe probe;
        probe.disarm();
        probe.failNth(k);
        scenario(probe, k);
    }
    if (!::testing::Test::HasFatalFailure()) {
        SCOPED_TRACE("every allocation refused");
        AllocProbe probe;
        probe.disarm();
        probe.failFrom(1);
        scenario(probe, kEveryAllocation);
    }
    ::testing::Test::RecordProperty("allocations_swept", static_cast<int>(total));
    return total;
}

// Error lines logged since the log was last cleared.
inline size_t errorLines() {
    size_t n = 0;
    for (const LogEntry& e : loggedEntries()) n += e.priority == ANDROID_LOG_ERROR;
    return n;
}

}  // namespace jovtest

#endif  // JOV_TESTS_MEMORY_ALLOC_SWEEP_H
