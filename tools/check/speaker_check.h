// The sound card list and the loudspeaker safety's amplifier detection: the
// outcome JovSpeakerHelper reaches, by its own steps (speaker/amp_probe.h),
// with the texts it logs.
#ifndef JOV_TOOLS_CHECK_SPEAKER_CHECK_H
#define JOV_TOOLS_CHECK_SPEAKER_CHECK_H

#include "options.h"
#include "report.h"

namespace jovcheck {

// card.list, speaker.detection and, with --write, card.write for each
// control detection found.
void checkSpeaker(const Options& options, Report* report);

}  // namespace jovcheck

#endif  // JOV_TOOLS_CHECK_SPEAKER_CHECK_H
