/*
 * Checks the sound card side of the speaker helper: first that the card list can be read and names
 * cards, then what the library's own amplifier probe finds. The probe's result feeds both the
 * detection report, which quotes the texts the helper would log, and, with --write, the exercise
 * of the controls it found. Those controls belong to the mixer the probe opened, so it is closed
 * last.
 */
#include "speaker_check.h"

#include <tinyalsa/asoundlib.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "common/builtin_paths.h"
#include "control_exercise.h"
#include "jov_speaker_helper.h"
#include "speaker/amp_probe.h"
#include "speaker/control_write.h"
#include "speaker/speaker_texts.h"

namespace jovcheck {
namespace {

namespace spk = jov::speaker;

// A card's line in the list, " 0 [id     ]: driver - name": "0 [id] name".
bool cardLine(const std::string& line, std::string* card) {
    // " 0 [PCH       ]: HDA-Intel - HDA Intel PCH" gives "0 [PCH] HDA Intel PCH". The list's
    // second line per card, indented and starting with text, fails the digit test and is skipped.
    size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos || !isdigit(static_cast<unsigned char>(line[i]))) return false;
    const size_t open = line.find(" [", i);
    const size_t close = line.find("]: ", i);
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    std::string id = line.substr(open + 2, close - open - 2);
    // For an id that is all blanks, find_last_not_of gives npos; adding 1 wraps to 0, and the
    // whole id is erased.
    id.erase(id.find_last_not_of(' ') + 1);
    // Searched from the bracket on, so a dash within the id can't split the line. Without a " - "
    // the name is everything after "]: ".
    const size_t dash = line.find(" - ", close);
    const std::string name =
        dash == std::string::npos ? line.substr(close + 3) : line.substr(dash + 3);
    *card = line.substr(i, open - i) + " [" + id + "] " + name;
    return true;
}

void checkCardList(Report* report) {
    const std::string path = jov::builtinPath(jov::BuiltinPath::kSoundCards);
    std::ifstream in(path);
    if (!in) {
        report->add(Status::kFail, "card.list", path,
                    "can't be read; the speaker helper logs " + quoted(spk::kNoCardsFile));
        return;
    }
    std::string line;
    std::string cards;
    int count = 0;
    // Cleared so that a value left by an earlier call isn't reported below as the reason for a
    // read error.
    errno = 0;
    while (std::getline(in, line)) {
        std::string card;
        if (!cardLine(line, &card)) continue;
        cards += (count++ == 0 ? "" : ", ") + card;
    }
    // A read error (the stream is bad, not at its end) is no empty list.
    if (in.bad()) {
        const std::string why = errno != 0 ? strerror(errno) : "read error";
        report->add(Status::kFail, "card.list", path,
                    "opens but can't be read (" + why + "); the speaker helper logs " +
                        quoted(spk::kCardsUnreadable));
        return;
    }
    // Only lines that parse as cards count, so a file that has text but no card line ends here
    // too.
    if (count == 0) {
        report->add(Status::kWarn, "card.list", path, "lists no sound card");
        return;
    }
    report->add(Status::kOk, "card.list", path,
                format("%d card%s: %s", count, count == 1 ? "" : "s", cards.c_str()));
}

// The controls looked up, "" when none was.
std::string lookupsText(const spk::AmpProbe& probe) {
    if (probe.lookupCount == 0) return "";
    std::string found;
    std::string missing;
    for (int i = 0; i < probe.lookupCount; ++i) {
        std::string& list = probe.lookups[i].ctl != nullptr ? found : missing;
        list += (list.empty() ? "" : ", ") + std::string(probe.lookups[i].name);
    }
    // With A found and B missing this gives "A found (B missing); ". The trailing separator lets
    // the caller append the log texts directly.
    std::string text = found.empty() ? "no control found" : found + " found";
    if (!missing.empty()) text += " (" + missing + " missing)";
    return text + "; ";
}

// The notes come in the order the probe kept them, each quoted here; `last` is added as it is, so
// the caller quotes it.
std::string logsText(const spk::AmpProbe& probe, const std::string& last) {
    std::string text = "the helper logs ";
    for (int i = 0; i < probe.noteCount; ++i) text += quoted(probe.notes[i]) + ", ";
    return text + last;
}

void checkDetection(const spk::AmpProbe& probe, Report* report) {
    // A non-null failure text alone decides the verdict. Whether the card list names the amplifier
    // only changes the wording.
    if (probe.failure != nullptr) {
        std::string reason = probe.amplifierNamed
                                 ? "the card list names the amplifier, but detection fails: "
                                 : "detection fails: ";
        reason += lookupsText(probe) +
                  logsText(probe, quoted(probe.failure) + ", " + quoted(spk::kInitFailed));
        report->add(Status::kFail, "speaker.detection", "", reason);
        return;
    }
    const std::string initOk = format(spk::kInitOk, spk::gainPathText(probe.rampType), configName);
    report->add(Status::kOk, "speaker.detection", spk::gainPathText(probe.rampType),
                lookupsText(probe) + logsText(probe, quoted(initOk)));
}

// The values the helper writes on a volume control: all it has, up to the
// most ALSA carries. A control of no value is tried as one, whose refusal
// the exercise reports.
unsigned volumeValues(const struct mixer_ctl* ctl) {
    // The 0 for a missing control is never used, as exerciseFound() skips null controls.
    if (ctl == nullptr) return 0;
    const unsigned count = mixer_ctl_get_num_values(ctl);
    if (count == 0) return 1;
    return count < spk::kMaxControlValues ? count : spk::kMaxControlValues;
}

// The controls detection found, each in the form the helper writes it.
void exerciseFound(const spk::AmpProbe& probe, Report* report) {
    struct Written {
        struct mixer_ctl* ctl;
        unsigned count;
    };
    // The volume takes every value it has (control_write.cpp); the mode and
    // the offload volume two at once (safety_ramp.cpp, gain_apply.cpp).
    const Written controls[] = {{probe.volume, volumeValues(probe.volume)},
                                {probe.volumeRight, volumeValues(probe.volumeRight)},
                                {probe.mode, 2},
                                {probe.modeRight, 2},
                                {probe.offloadVolume, 2}};
    for (const Written& w : controls) {
        // The lookups are searched by pointer to recover the name a control was looked up under. A
        // control the probe didn't find is null and skipped, and one that matches no lookup isn't
        // exercised.
        for (int i = 0; w.ctl != nullptr && i < probe.lookupCount; ++i) {
            if (probe.lookups[i].ctl == w.ctl) {
                exerciseControl(w.ctl, probe.lookups[i].name, w.count, report);
            }
        }
    }
}

}  // namespace

void checkSpeaker(const Options& options, Report* report) {
    checkCardList(report);
    spk::AmpProbe probe = spk::probeAmplifier();
    checkDetection(probe, report);
    // Runs after a failed detection too, on whatever controls the probe still holds.
    if (options.write) exerciseFound(probe, report);
    // The probe leaves its mixer open for the exercise above, and closing it falls to this
    // function. It is null when the probe has none to hand over.
    if (probe.mixer != nullptr) mixer_close(probe.mixer);
}

}  // namespace jovcheck
