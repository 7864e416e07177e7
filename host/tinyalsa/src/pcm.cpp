// PCM half of the stand-in: streams that open (or not) on the simulated card.
#include <tinyalsa/asoundlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "sound_card.h"

using tinyalsa_sim::soundCard;
using tinyalsa_test::Event;
using tinyalsa_test::EventKind;
using tinyalsa_test::Op;

namespace {

// Reduces the flags to the direction bit, the form in which addPcm stores its keys. Other flag
// bits therefore don't affect whether a node is found.
unsigned directionOf(unsigned flags) { return (flags & PCM_IN) != 0 ? PCM_IN : PCM_OUT; }

// Card 0, device 5 with PCM_IN gives "/dev/snd/pcmC0D5c"; without PCM_IN the last letter is p. Two
// ten-digit numbers still fit the buffer.
std::string nodeName(unsigned card, unsigned device, unsigned flags) {
    char name[64];
    snprintf(name, sizeof(name), "/dev/snd/pcmC%uD%u%c", card, device,
             directionOf(flags) == PCM_IN ? 'c' : 'p');
    return name;
}

// Checks just these five fields; thresholds and avail_min are accepted as given. A null config
// counts as unusable, so pcm_open answers it with a handle that isn't ready.
bool configUsable(const pcm_config* config) {
    return config != nullptr && config->channels > 0 && config->rate > 0 &&
           config->period_size > 0 && config->period_count > 0 &&
           config->format >= PCM_FORMAT_S16_LE && config->format < PCM_FORMAT_MAX;
}

// Lock held. The configuration stays zeroed and the result 0 until the caller sets it.
Event pcmEvent(EventKind kind, const pcm* p) {
    Event e;
    e.kind = kind;
    e.card = p->card;
    e.device = p->device;
    e.flags = p->flags;
    return e;
}

}  // namespace

extern "C" {

struct pcm* pcm_open(unsigned int card, unsigned int device, unsigned int flags,
                     const struct pcm_config* config) {
    return tinyalsa_sim::unlessOutOfMemory<struct pcm*>(
        nullptr, [&]() -> struct pcm* {
            tinyalsa_sim::ReturnHook returnHook;
            tinyalsa_sim::SoundCard& sc = soundCard();
            std::lock_guard<std::mutex> lock(sc.lock);
            Event e;
            e.kind = EventKind::kPcmOpen;
            e.card = card;
            e.device = device;
            e.flags = flags;
            if (config != nullptr) e.config = *config;
            // Tested before the node is looked up, so it applies to devices that don't exist too.
            // Nothing is counted as open, since the caller gets nothing to close.
            if (sc.takeFailure(Op::kPcmNoHandle) != 0) {
                e.result = -1;
                sc.events.push_back(e);
                return nullptr;
            }
            auto p = std::make_unique<pcm>(pcm{card, device, flags, sc.generation, false, {}});
            const bool nodeExists = sc.pcmNodes.count({card, device, directionOf(flags)}) != 0;
            // A missing node gives ENOENT without using up an injected kPcmOpen failure.
            int openError = nodeExists ? sc.takeFailure(Op::kPcmOpen) : ENOENT;
            if (openError != 0) {
                p->error = "cannot open device '" + nodeName(card, device, flags) +
                           "': " + strerror(openError);
            } else {
                int paramsError = sc.takeFailure(Op::kPcmHwParams);
                // An injected failure takes precedence over EINVAL, and is used up even when the
                // configuration would have been refused anyway.
                if (paramsError == 0 && !configUsable(config)) paramsError = EINVAL;
                if (paramsError != 0) {
                    p->error = std::string("cannot set hw params: ") + strerror(paramsError);
                } else {
                    p->ready = true;
                }
            }
            e.result = p->ready ? 1 : 0;
            sc.events.push_back(e);
            // A handle that isn't ready counts as well, because the caller still has to close it.
            // Like openMixers, the count rises after the steps that can run out of memory.
            ++sc.openPcms;
            return p.release();
        });
}

int pcm_is_ready(const struct pcm* pcm) {
    tinyalsa_sim::ReturnHook returnHook;
    if (pcm == nullptr) return 0;
    std::lock_guard<std::mutex> lock(soundCard().lock);
    return pcm->ready ? 1 : 0;
}

int pcm_start(struct pcm* pcm) {
    return tinyalsa_sim::unlessOutOfMemory<int>(-ENOMEM, [&]() -> int {
        tinyalsa_sim::ReturnHook returnHook;
        if (pcm == nullptr) return -EINVAL;
        tinyalsa_sim::SoundCard& sc = soundCard();
        std::lock_guard<std::mutex> lock(sc.lock);
        Event e = pcmEvent(EventKind::kPcmStart, pcm);
        // Starting a stream that isn't ready gives -EBADFD, keeps the error text from pcm_open and
        // leaves an injected kPcmStart failure unused. A failed start replaces the text but does
        // not clear `ready`, so the start can be tried again.
        if (!pcm->ready) {
            e.result = -EBADFD;
        } else if (const int error = sc.takeFailure(Op::kPcmStart)) {
            e.result = -error;
            pcm->error = std::string("cannot start channel: ") + strerror(error);
        }
        sc.events.push_back(e);
        return e.result;
    });
}

int pcm_close(struct pcm* pcm) {
    tinyalsa_sim::ReturnHook returnHook;
    if (pcm == nullptr) return -EINVAL;
    tinyalsa_sim::SoundCard& sc = soundCard();
    int result = 0;
    {
        std::lock_guard<std::mutex> lock(sc.lock);
        // The failure changes just the return value and the recorded result; the handle is freed
        // below either way, so the caller must not close it again.
        if (const int error = sc.takeFailure(Op::kPcmClose)) result = -error;
        // Handles from before a reset are no longer in the count.
        if (pcm->generation == sc.generation) --sc.openPcms;
        // Out of memory the close goes unrecorded, but it closes.
        tinyalsa_sim::unlessOutOfMemory(0, [&] {
            Event e = pcmEvent(EventKind::kPcmClose, pcm);
            e.result = result;
            sc.events.push_back(e);
            return 0;
        });
    }
    delete pcm;
    return result;
}

const char* pcm_get_error(const struct pcm* pcm) {
    tinyalsa_sim::ReturnHook returnHook;
    if (pcm == nullptr) return "";
    std::lock_guard<std::mutex> lock(soundCard().lock);
    // Points into the handle's own string, so the text is valid until pcm_close or until a failing
    // pcm_start replaces it.
    return pcm->error.c_str();
}

// Records no event and is not counted by openPcmCount.
struct pcm_params* pcm_params_get(unsigned int card, unsigned int device, unsigned int flags) {
    return tinyalsa_sim::unlessOutOfMemory<struct pcm_params*>(
        nullptr, [&]() -> struct pcm_params* {
            tinyalsa_sim::ReturnHook returnHook;
            tinyalsa_sim::SoundCard& sc = soundCard();
            std::lock_guard<std::mutex> lock(sc.lock);
            const bool nodeExists = sc.pcmNodes.count({card, device, directionOf(flags)}) != 0;
            // Shares kPcmOpen with pcm_open: a failure set for one call hits whichever of the two
            // opens an existing node first.
            const int openError = nodeExists ? sc.takeFailure(Op::kPcmOpen) : ENOENT;
            if (openError != 0) {
                errno = openError;
                return nullptr;
            }
            return new pcm_params{card, device, flags};
        });
}

void pcm_params_free(struct pcm_params* pcm_params) {
    tinyalsa_sim::ReturnHook returnHook;
    delete pcm_params;
}

}  // extern "C"
