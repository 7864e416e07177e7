// Whether the FIFO gave all the output its input makes. The FIFO drops what it
// can't get memory for (a push's chunk, the converter's buffers) and reports
// that only in its log; a conversion that lost samples must not end as a
// complete-looking file.
#ifndef JOVAUDIO_CONVERT_OUTPUT_COUNT_H
#define JOVAUDIO_CONVERT_OUTPUT_COUNT_H

#include <stdint.h>

namespace jovconvert {

// Frames per channel the FIFO's converter gathers before it converts.
constexpr uint64_t kConverterFrame = 128;

// True when `framesOut` output frames are what `framesIn` input frames give:
// all of them at equal rates; otherwise all but the frame the converter is
// still gathering and the last full one, whose outputs wait for the next
// frame (the engine has no flush), within one output's worth of input either
// way. A dropped 10 ms block, or one given twice, is outside.
bool outputComplete(uint64_t framesIn, unsigned int inRate, unsigned int outRate,
                    uint64_t framesOut);

}  // namespace jovconvert

#endif  // JOVAUDIO_CONVERT_OUTPUT_COUNT_H
