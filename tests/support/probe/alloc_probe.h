// Counts, and on request refuses, the heap allocations of one thread.
//
// A test program that links jov_alloc_probe gets its own malloc, calloc,
// realloc, free, posix_memalign, aligned_alloc, memalign, valloc and every
// form of operator new and delete (plain, array, nothrow, sized, aligned).
// Each forwards to the allocator that would otherwise have served the call
// (glibc's, or the sanitizer runtime's: found with dlsym(RTLD_NEXT)), so the
// probe works in every build variant, under AddressSanitizer and under
// qemu-arm alike, and the sanitizers keep their checks (new/delete mismatch
// included).
//
// Only the armed thread is counted, and only its allocations are refused:
// GoogleTest, the sanitizers and the library's other threads go on as usual,
// and so does test-harness code inside a jovtest::HarnessScope
// (support/harness_scope.h; the log capture is one). One probe at a time.
//
//     jovtest::AllocProbe probe;      // arms this thread, counts from zero
//     fifo.push(block, 960);
//     probe.disarm();
//     EXPECT_EQ(probe.allocations(), 0u);
//
// A refused allocation returns null (malloc and its kin, nothrow new) or
// throws std::bad_alloc (throwing new), as a real allocator does when memory
// runs out.
#ifndef JOV_TESTS_SUPPORT_PROBE_ALLOC_PROBE_H
#define JOV_TESTS_SUPPORT_PROBE_ALLOC_PROBE_H

#include <stddef.h>

namespace jovtest {

class AllocProbe {
public:
    // Arms the calling thread, with all counts at zero and nothing refused.
    AllocProbe();
    // Disarms the thread and refuses nothing any more.
    ~AllocProbe();
    AllocProbe(const AllocProbe&) = delete;
    AllocProbe& operator=(const AllocProbe&) = delete;

    // Counting (and refusing) on the calling thread stops, or starts again,
    // keeping the counts: e.g. around a test's own assertions.
    void disarm();
    void arm();

    // Allocation calls the armed thread made since the probe was made or
    // reset, refused ones included (realloc counts as one allocation when it
    // is asked for storage, and as one free when it is given a block).
    size_t allocations() const;
    // Blocks the armed thread gave back (free of null is not counted).
    size_t frees() const;
    // Allocations refused by failNth / failFrom.
    size_t refused() const;

    // All counts to zero; what is to be refused stays.
    void reset();

    // The armed thread's n-th allocation after the last reset (1 is the
    // first) is refused, only that one. 0: none.
    void failNth(size_t n);
    // The n-th allocation and every one after it is refused. 0: none.
    void failFrom(size_t n);
    // Nothing is refused.
    void failNone();

    // True when this program's allocations go through the probe (a probe
    // that was not linked in, or was bypassed, counts nothing).
    static bool interposed();
};

}  // namespace jovtest

#endif  // JOV_TESTS_SUPPORT_PROBE_ALLOC_PROBE_H
