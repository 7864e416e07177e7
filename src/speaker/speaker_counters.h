// Counters of the loudspeaker safety, process-wide like the helper, and the
// step of the ramp under way. Each count is a relaxed atomic addition; none is
// on the playback thread's path (jsh_sw_ramp_frame counts nothing). Internal.
#ifndef JOV_SPEAKER_SPEAKER_COUNTERS_H
#define JOV_SPEAKER_SPEAKER_COUNTERS_H

#include "common/counter_set.h"

namespace jov {
namespace speaker {

enum class SpeakerCount {
    kRampsStarted,
    kRampsCompleted,
    kRampsCancelled,
    kCancelledByFarReport,  // a ringtone ramp's first report: nothing near
    kSensorReports,         // reports of the current listener
    kAllClearReports,
    kCount
};

// Names in the dump, in SpeakerCount order.
extern const char* const kSpeakerCountNames[];

CounterSet<SpeakerCount>& speakerCounters();

inline void countSpeaker(SpeakerCount which) { speakerCounters().add(which); }

// The step the ramp thread last applied; the step of the latest ramp.
void noteRampStep(int step);
int lastRampStep();

}  // namespace speaker
}  // namespace jov

#endif  // JOV_SPEAKER_SPEAKER_COUNTERS_H
