// The steps of the gain path's detection: the TFA9890 amplifier's controls
// when the sound card list names it, software gain otherwise; the offload
// volume control is required on both paths.
#include "speaker/amp_probe.h"

#include <limits.h>
#include <tinyalsa/asoundlib.h>

#include <cstdio>
#include <cstring>

#include "common/builtin_paths.h"
#include "common/sound_card.h"
#include "speaker/speaker_controls.h"
#include "speaker/speaker_texts.h"

namespace jov {
namespace speaker {
namespace {

void note(AmpProbe* probe, const char* text) { probe->notes[probe->noteCount++] = text; }

struct mixer_ctl* lookUp(AmpProbe* probe, const char* name) {
    struct mixer_ctl* ctl = mixer_get_ctl_by_name(probe->mixer, name);
    probe->lookups[probe->lookupCount++] = ControlLookup{name, ctl};
    return ctl;
}

// The control of the first name, or else of the second (nullptr: only one).
struct mixer_ctl* controlByName(AmpProbe* probe, const char* name, const char* fallback) {
    struct mixer_ctl* ctl = lookUp(probe, name);
    if (ctl == nullptr && fallback != nullptr) ctl = lookUp(probe, fallback);
    return ctl;
}

bool openMixer(AmpProbe* probe) {
    if (probe->mixer == nullptr) probe->mixer = mixer_open(kSoundCard);
    return probe->mixer != nullptr;
}

// Looks for the amplifier in the card list and, when it is named, opens card
// 0's mixer and its controls. nullptr, or the text of the step that failed.
const char* findAmplifier(FILE* cards, AmpProbe* probe) {
    // Read in pieces of at most 79 characters: a marker split across two
    // pieces is not seen.
    char piece[80];
    while (fgets(piece, sizeof(piece), cards) != nullptr) {
        if (strstr(piece, kAmplifierMarker) == nullptr) continue;
        note(probe, kBoostDetected);
        probe->amplifierNamed = true;
        if (!openMixer(probe)) return kNoMixer;
        probe->volume = controlByName(probe, kVolumeCtl, kVolumeCtlLeft);
        if (probe->volume == nullptr) return kNoVolumeCtl;
        probe->volumeRight = controlByName(probe, kVolumeCtlRight, nullptr);
        if (probe->volumeRight != nullptr) note(probe, kDualVolume);
        probe->mode = controlByName(probe, kModeCtl, kModeCtlLeft);
        if (probe->mode == nullptr) return kNoModeCtl;
        probe->modeRight = controlByName(probe, kModeCtlRight, nullptr);
        if (probe->modeRight != nullptr) note(probe, kDualMode);
        note(probe, kBoostReady);
        return nullptr;
    }
    // fgets gives null at the end of the file and on a read error alike: a
    // list that can't be read says nothing about the amplifier, and must not
    // pass for one that doesn't name it.
    if (ferror(cards)) return kCardsUnreadable;
    return nullptr;
}

// The offload volume control, on the amplifier's mixer or on a mixer opened
// for it. nullptr, or the text of the step that failed.
const char* findOffloadControl(AmpProbe* probe) {
    if (!openMixer(probe)) return kNoMixer;
    probe->offloadVolume = controlByName(probe, kOffloadVolumeCtl, nullptr);
    if (probe->offloadVolume == nullptr) return kNoOffloadCtl;
    return nullptr;
}

}  // namespace

AmpProbe probeAmplifier() {
    AmpProbe probe;
    // Copied, not allocated: detection runs under the helper's lock, where a
    // std::bad_alloc would end the audio process. A path cut short names no
    // file, and the open fails as for a missing list.
    char cardsPath[PATH_MAX];
    FILE* cards = copyBuiltinPath(BuiltinPath::kSoundCards, cardsPath, sizeof(cardsPath))
                      ? fopen(cardsPath, "r")
                      : nullptr;
    if (cards == nullptr) {
        probe.failure = kNoCardsFile;
    } else {
        probe.failure = findAmplifier(cards, &probe);
        fclose(cards);
    }
    if (probe.failure == nullptr) probe.failure = findOffloadControl(&probe);
    if (probe.failure == nullptr)
        probe.rampType = probe.amplifierNamed ? RAMP_HW_GAIN : RAMP_SW_GAIN;
    return probe;
}

const char* gainPathText(RAMP_TYPE_T type) {
    switch (type) {
        case RAMP_HW_GAIN:
            return kHwGainText;
        case RAMP_SW_GAIN:
            return kSwGainText;
        case RAMP_NONE:
            return kNoRampText;
        case RAMP_UNKNOWN:
        default:
            return "";
    }
}

}  // namespace speaker
}  // namespace jov
