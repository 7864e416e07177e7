// Flat entry points of the speaker helper and its exported data. Each function
// forwards one call to the process-wide instance; the members lock as needed.
// If the instance could not be made (no memory), a function does nothing and
// gives its "nothing there" result; the next call tries to make it again.
#include <cerrno>

#include "jov_speaker_helper.h"

const char* const ucstrings[6] = {"MUSIC", "VOICE", "RINGTONE", "SONIFICATION", "TTS", "SAFE"};

const char* configName = "Front-Speaker Default";

namespace {

// call(instance), or `none` without an instance.
template <typename Result, typename Call>
Result forward(Result none, Call call) {
    JovSpeakerHelper* const helper = JovSpeakerHelper::getInstance();
    return helper != nullptr ? call(helper) : none;
}

template <typename Call>
void forward(Call call) {
    JovSpeakerHelper* const helper = JovSpeakerHelper::getInstance();
    if (helper != nullptr) call(helper);
}

}  // namespace

extern "C" {

void jsh_sw_ramp_frame(short* samples, uint32_t size) {
    // Whole samples only: an odd last byte is left alone.
    forward([=](JovSpeakerHelper* h) { h->swRampFrame(samples, size >> 1); });
}

int jsh_set_offload_volume(int /*ignored*/, float left, float right) {
    return forward(-EINVAL,
                   [=](JovSpeakerHelper* h) { return h->updateOffloadVolume(left, right); });
}

void jsh_set_offload_playback_flag(void) {
    forward([](JovSpeakerHelper* h) { h->setOffloadFlag(true); });
}

void jsh_clear_offload_playback_flag(void) {
    forward([](JovSpeakerHelper* h) { h->setOffloadFlag(false); });
}

int jsh_check_if_bottom_speaker_only(void) {
    return forward(0, [](JovSpeakerHelper* h) { return h->checkBottomSpkOnly() ? 1 : 0; });
}

int JovSpeakerHelper_isRingtoneMode(void) {
    return forward(0, [](JovSpeakerHelper* h) {
        return h->getUsecase() == JovSpeakerHelper::RINGTONE ? 1 : 0;
    });
}

void JovSpeakerHelper_enableRingtoneModeOverride(void) {
    forward([](JovSpeakerHelper* h) { h->setRingtoneFilterActive(true); });
}

void JovSpeakerHelper_disableRingtoneModeOverride(void) {
    forward([](JovSpeakerHelper* h) { h->setRingtoneFilterActive(false); });
}

void JovSpeakerHelper_setRingtoneModeLevel(int level) {
    forward([=](JovSpeakerHelper* h) { h->setRingtoneFilterTrim(level); });
}

void JovSpeakerHelper_setAudioLatency(int /*latency*/) { JovSpeakerHelper::getInstance(); }

}  // extern "C"
