/*
 * Judges a conversion by its frame counts alone: exact equality at equal rates, otherwise the
 * output scaled back to input frames and compared with a tolerance.
 */
#include "output_count.h"

namespace jovconvert {

bool outputComplete(uint64_t framesIn, unsigned int inRate, unsigned int outRate,
                    uint64_t framesOut) {
    if (inRate == outRate) return framesOut == framesIn;
    // For 1000 input frames, 104 are partial and 768 count as converted.
    const uint64_t partial = framesIn % kConverterFrame;
    const uint64_t converted =
        framesIn >= partial + kConverterFrame ? framesIn - partial - kConverterFrame : 0;
    // Input frames the output stands for, against those converted.
    const double represented = static_cast<double>(framesOut) * inRate / outRate;
    const double onePerOutput = static_cast<double>(inRate) / outRate;
    const double slack = onePerOutput + 1.0;
    return represented >= static_cast<double>(converted) - slack &&
           represented <= static_cast<double>(converted) + slack;
}

}  // namespace jovconvert
