// Flat entry points of the speaker helper and its exported data. Each function
// forwards one call to the process-wide instance; the members lock as needed.
#include "jov_speaker_helper.h"

const char* const ucstrings[6] = {"MUSIC", "VOICE", "RINGTONE", "SONIFICATION", "TTS", "SAFE"};

const char* configName = "Front-Speaker Default";

extern "C" {

void jsh_sw_ramp_frame(short* samples, uint32_t size) {
    // Whole samples only: an odd last byte is left alone.
    JovSpeakerHelper::getInstance()->swRampFrame(samples, size >> 1);
}

int jsh_set_offload_volume(int /*ignored*/, float left, float right) {
    return JovSpeakerHelper::getInstance()->updateOffloadVolume(left, right);
}

void jsh_set_offload_playback_flag(void) { JovSpeakerHelper::getInstance()->setOffloadFlag(true); }

void jsh_clear_offload_playback_flag(void) {
    JovSpeakerHelper::getInstance()->setOffloadFlag(false);
}

int jsh_check_if_bottom_speaker_only(void) {
    return JovSpeakerHelper::getInstance()->checkBottomSpkOnly() ? 1 : 0;
}

int JovSpeakerHelper_isRingtoneMode(void) {
    return JovSpeakerHelper::getInstance()->getUsecase() == JovSpeakerHelper::RINGTONE ? 1 : 0;
}

void JovSpeakerHelper_enableRingtoneModeOverride(void) {
    JovSpeakerHelper::getInstance()->setRingtoneFilterActive(true);
}

void JovSpeakerHelper_disableRingtoneModeOverride(void) {
    JovSpeakerHelper::getInstance()->setRingtoneFilterActive(false);
}

void JovSpeakerHelper_setRingtoneModeLevel(int level) {
    JovSpeakerHelper::getInstance()->setRingtoneFilterTrim(level);
}

void JovSpeakerHelper_setAudioLatency(int /*latency*/) { JovSpeakerHelper::getInstance(); }

}  // extern "C"
