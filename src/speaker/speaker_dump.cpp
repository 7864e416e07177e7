// jsh_dump (jov_dump.h): where the loudspeaker safety stands, copied under the
// helper's locks if they are free at once, and its counters. The process-wide
// helper lives as long as the process, so it can be read after its creation
// lock is let go.
#include "speaker/speaker_dump.h"

#include <pthread.h>

#include "common/dump_writer.h"
#include "jov_dump.h"
#include "jov_speaker_helper.h"
#include "speaker/amp_probe.h"
#include "speaker/speaker_counters.h"

namespace {

// Opens the helper's protected fields to the dump. Never instantiated: member
// pointers formed through it (&SpeakerDumpView::mLock) apply to any helper.
class SpeakerDumpView : public JovSpeakerHelper {
public:
    struct State {
        RAMP_TYPE_T rampType;
        bool initialized;
        USECASE_T usecase;
        int volumeIndex;
        bool speakerOn, earpieceOn;
        bool rampActive, ringtoneRamp;
        int safetyTrim;
        int tableAttenuation;
        float swGain;
        bool offloadMode;
        SENSOR_STATE_T sensorState;
        bool listener;
    };

    // The process-wide helper, null when none was made yet; false when the
    // creation lock, held through a first detection, was taken.
    static bool tryInstance(JovSpeakerHelper** helper) JOV_NO_THREAD_SAFETY_ANALYSIS {
        if (pthread_mutex_trylock(&mInstanceLock) != 0) return false;
        *helper = mInstance;
        pthread_mutex_unlock(&mInstanceLock);
        return true;
    }

    // The helper's state, when its lock was free at once.
    static bool tryRead(JovSpeakerHelper& helper, State* state) JOV_NO_THREAD_SAFETY_ANALYSIS {
        jov_mutex_t* const lock = &(helper.*(&SpeakerDumpView::mLock));
        if (pthread_mutex_trylock(lock) != 0) return false;
        state->rampType = helper.*(&SpeakerDumpView::mRampType);
        state->initialized = helper.*(&SpeakerDumpView::mInitialized);
        state->usecase = helper.*(&SpeakerDumpView::mUsecase);
        state->volumeIndex = helper.*(&SpeakerDumpView::mVolumeIndex);
        state->speakerOn = helper.*(&SpeakerDumpView::mSpeakerOn);
        state->earpieceOn = helper.*(&SpeakerDumpView::mEarpieceOn);
        state->rampActive = helper.*(&SpeakerDumpView::mRampActive);
        state->ringtoneRamp = helper.*(&SpeakerDumpView::mRingtoneRamp);
        state->safetyTrim = helper.*(&SpeakerDumpView::mSafetyTrim);
        state->tableAttenuation = helper.getCurAttenuation();
        state->swGain = (helper.*(&SpeakerDumpView::mSwGain)).load(std::memory_order_relaxed);
        state->offloadMode = helper.*(&SpeakerDumpView::mOffloadMode);
        state->sensorState = helper.*(&SpeakerDumpView::mSensorState);
        state->listener = helper.*(&SpeakerDumpView::mSensorListener) != nullptr;
        pthread_mutex_unlock(lock);
        return true;
    }
};

const char* gainPathName(RAMP_TYPE_T type) {
    const char* text = jov::speaker::gainPathText(type);
    return text[0] != '\0' ? text : "not detected";
}

const char* usecaseName(JovSpeakerHelper::USECASE_T usecase) {
    const int index = static_cast<int>(usecase);
    return index >= 0 && index < 6 ? ucstrings[index] : "?";
}

void describeState(jov::DumpWriter& out, const SpeakerDumpView::State& s) {
    out.field("gain path", "%s", gainPathName(s.rampType));
    out.flag("initialized", s.initialized);
    out.field("use case", "%s", usecaseName(s.usecase));
    out.field("volume step", "%d", s.volumeIndex);
    out.flag("speaker on", s.speakerOn);
    out.flag("earpiece on", s.earpieceOn);
    out.flag("ramp active", s.rampActive);
    out.flag("ringtone ramp", s.ringtoneRamp);
    out.field("last ramp step", "%d", jov::speaker::lastRampStep());
    out.field("ramp attenuation", "%d", s.safetyTrim);
    out.field("table attenuation", "%d", s.tableAttenuation);
    out.field("software gain", "%.4f", static_cast<double>(s.swGain));
    out.flag("offload", s.offloadMode);
    out.field("proximity sensor", "%s",
              s.sensorState == JovSpeakerHelper::SENSOR_ENABLED ? "enabled" : "disabled");
    out.field("sensor listener", "%s", s.listener ? "alive" : "none");
}

}  // namespace

namespace jov {
namespace speaker {

int dumpHelper(JovSpeakerHelper* helper, int fd) {
    SpeakerDumpView::State state = {};
    const bool read = helper != nullptr && SpeakerDumpView::tryRead(*helper, &state);
    DumpWriter out;
    out.heading("JovSpeakerHelper");
    if (helper == nullptr) {
        out.field("state", "not created (no speaker call yet)");
    } else if (read) {
        describeState(out, state);
    } else {
        out.busy("its lock");
    }
    out.counters(speakerCounters(), kSpeakerCountNames);
    return out.flushTo(fd);
}

}  // namespace speaker
}  // namespace jov

extern "C" int jsh_dump(int fd) {
    JovSpeakerHelper* helper = nullptr;
    if (SpeakerDumpView::tryInstance(&helper)) return jov::speaker::dumpHelper(helper, fd);
    jov::DumpWriter out;
    out.heading("JovSpeakerHelper");
    out.busy("the creation lock");
    out.counters(jov::speaker::speakerCounters(), jov::speaker::kSpeakerCountNames);
    return out.flushTo(fd);
}
