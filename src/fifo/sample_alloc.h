// Allocation of the FIFO's sample buffers (converter history and scratch),
// with a test seam that makes allocations fail. Internal.
#ifndef JOV_FIFO_SAMPLE_ALLOC_H
#define JOV_FIFO_SAMPLE_ALLOC_H

#include <stddef.h>

namespace jov {

// `count` samples from the ordinary allocator, or null.
short* allocSamples(size_t count);
void freeSamples(short* samples);

// Test seam: the next `count` calls of allocSamples return null.
void failSampleAllocationsForTest(int count);

}  // namespace jov

#endif  // JOV_FIFO_SAMPLE_ALLOC_H
