// Detection of the loudspeaker's gain path as JovSpeakerHelper::init() runs
// it: the sound card list, card 0's mixer and the controls the path needs.
// The probe only reads. It logs nothing and writes no control, and it says
// what it found and which texts the helper logs for it, so that init() and
// jovaudio-check reach the same outcome by the same steps. Internal.
#ifndef JOV_SPEAKER_AMP_PROBE_H
#define JOV_SPEAKER_AMP_PROBE_H

#include "jov_speaker_helper.h"

namespace jov {
namespace speaker {

// One control name looked up on card 0, and the control (null: missing).
struct ControlLookup {
    const char* name;
    struct mixer_ctl* ctl;
};

// What one detection found.
struct AmpProbe {
    // RAMP_HW_GAIN or RAMP_SW_GAIN; RAMP_UNKNOWN when a step failed.
    RAMP_TYPE_T rampType = RAMP_UNKNOWN;
    // The card list names the amplifier.
    bool amplifierNamed = false;
    // The text the helper logs (error) for the step that failed; null when
    // none failed. The helper then also logs kInitFailed.
    const char* failure = nullptr;
    // The texts the helper logs (debug) as steps succeed, in order.
    const char* notes[4] = {};
    int noteCount = 0;
    // Every control name looked up, in order: at most the volume, its left
    // and right forms, the mode likewise, and the offload volume.
    ControlLookup lookups[7] = {};
    int lookupCount = 0;
    // Card 0's mixer whenever it was opened, whatever the outcome: the
    // caller closes it or keeps it. The controls found on it, else null.
    struct mixer* mixer = nullptr;
    struct mixer_ctl* volume = nullptr;
    struct mixer_ctl* volumeRight = nullptr;
    struct mixer_ctl* mode = nullptr;
    struct mixer_ctl* modeRight = nullptr;
    struct mixer_ctl* offloadVolume = nullptr;
};

// Runs the detection on the sound card list in force (builtinPath) and card
// 0. Blocks: file and mixer I/O.
AmpProbe probeAmplifier();

// The gain path's text in kInitOk ("" for RAMP_UNKNOWN).
const char* gainPathText(RAMP_TYPE_T type);

}  // namespace speaker
}  // namespace jov

#endif  // JOV_SPEAKER_AMP_PROBE_H
