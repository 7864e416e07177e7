// JovSpeakerHelper: the instance, its construction and destruction, the
// attenuation tables and the simple getters.
//
// Methods by file:
//   jov_speaker_helper.cpp  getInstance, constructor, destructor,
//                           getCurAttenuation, exceedsThreshold, the table
//                           getters, getConfigName, getUsecase,
//                           hasStereoSpeakers, checkBottomSpkOnly,
//                           softwareSafetyRequired, useProxyForRingtone
//   amp_detection.cpp       init (detection of the gain path)
//   gain_apply.cpp          applyTrimUnsafe, setRingtoneFilterActive,
//                           setRingtoneFilterTrim, setOffloadFlag,
//                           updateOffloadVolume, swRampFrame
//   safety_ramp.cpp         earpiecePing, speakerOn, speakerOff, rampNeeded,
//                           startRamp, cancelRamp, getRampVolume,
//                           safetyThreadEntrance, safetyRamp,
//                           onProximityCallback
//   proximity_switch.cpp    setProximitySensor
//   speaker_c_api.cpp       the flat jsh_* and JovSpeakerHelper_* functions,
//                           ucstrings, configName
#include "jov_speaker_helper.h"

#include <tinyalsa/asoundlib.h>

#include <atomic>
#include <new>

#include "common/scoped_lock.h"
#include "speaker/ramp_threads.h"
#include "speaker/speaker_instance.h"

namespace {

constexpr int kVolumeSteps = 16;

// Attenuation per volume step in 0.5 dB units; -1: no protection needed.
// The ring and music tables hold the same values but stay separate tables.
const int kVoiceVolTable[kVolumeSteps] = {0,  5,  9,  17, 22, 24, 24, 25,
                                          26, 26, 26, 26, 26, 26, 26, 26};
const int kRingVolTable[kVolumeSteps] = {-1, -1, 6,  17, 22, 24, 24, 25,
                                         25, 26, 26, 26, 26, 26, 26, 26};
const int kMusicVolTable[kVolumeSteps] = {-1, -1, 6,  17, 22, 24, 24, 25,
                                          25, 26, 26, 26, 26, 26, 26, 26};

// speakerOn keeps the step within 0..15; this keeps every read inside the
// tables whatever the step: a negative step reads step 0, a larger one 15.
int tableIndex(int step) {
    if (step < 0) return 0;
    if (step >= kVolumeSteps) return kVolumeSteps - 1;
    return step;
}

// mInstance once its construction has finished; null before.
std::atomic<JovSpeakerHelper*> gPublishedInstance{nullptr};

}  // namespace

void jov::speaker::unpublishInstanceForTest() {
    gPublishedInstance.store(nullptr, std::memory_order_release);
}

JovSpeakerHelper* JovSpeakerHelper::mInstance = nullptr;
jov_mutex_t JovSpeakerHelper::mInstanceLock = PTHREAD_MUTEX_INITIALIZER;

JovSpeakerHelper* JovSpeakerHelper::getInstance() {
    JovSpeakerHelper* const published = gPublishedInstance.load(std::memory_order_acquire);
    if (published != nullptr) return published;
    jov::ScopedLock lock(&mInstanceLock);
    if (mInstance == nullptr) {
        mInstance = new (std::nothrow) JovSpeakerHelper();
        gPublishedInstance.store(mInstance, std::memory_order_release);
    }
    return mInstance;
}

JovSpeakerHelper::JovSpeakerHelper()
    : mSensorListener(nullptr),
      mRampType(RAMP_UNKNOWN),
      mSensorState(SENSOR_DISABLED),
      mInitialized(false),
      mUsecase(SAFE),
      mVolumeIndex(0),
      mRampActive(false),
      mSafetyTrim(0),
      mSpeakerOn(false),
      mEarpieceOn(false),
      mRingtoneRamp(false),
      mRingtoneFilterActive(false),
      mRingtoneFilterTrim(0),
      mSwGain(1.0f),
      mOffloadVolumeLeft(0.0f),
      mOffloadVolumeRight(0.0f),
      mOffloadMode(false),
      mMixer(nullptr),
      mVolumeCtl(nullptr),
      mVolumeCtlRight(nullptr),
      mOffloadVolumeCtl(nullptr),
      mModeCtl(nullptr),
      mModeCtlRight(nullptr),
      mSpeakerOnTime(0),
      mSpeakerOffTime(0),
      mEarpieceOnTime{0, 0},
      mEarpieceOffTime{0, 0},
      mRampThread() {
    pthread_mutex_init(&mLock, nullptr);
    init();
}

JovSpeakerHelper::~JovSpeakerHelper() {
    // The ramp threads are detached and lock this object at every step, so
    // they are told to end and waited for before the object goes away.
    {
        jov::ScopedLock lock(&mLock);
        if (mRampActive) JovSpeakerHelper::cancelRamp();
        mRampThread = pthread_t();
        setProximitySensor(SENSOR_DISABLED);
    }
    jov::speaker::waitForRampThreads(this);

    if (mMixer != nullptr) mixer_close(mMixer);
    pthread_mutex_destroy(&mLock);
}

int JovSpeakerHelper::getCurAttenuation() const {
    const int* table = nullptr;
    switch (mUsecase) {
        case SAFE:
            return 0;
        case VOICE:
        case TTS:
            table = getVoiceVolTable();
            break;
        case RINGTONE:
        case SONIFICATION:
            table = getRingVolTable();
            break;
        case MUSIC:
        default:
            table = getMusicVolTable();
            break;
    }
    if (table == nullptr) return -1;
    return table[tableIndex(mVolumeIndex)];
}

bool JovSpeakerHelper::exceedsThreshold() const {
    return mUsecase != SAFE && getCurAttenuation() >= 0;
}

const int* JovSpeakerHelper::getVoiceVolTable() const { return kVoiceVolTable; }
const int* JovSpeakerHelper::getRingVolTable() const { return kRingVolTable; }
const int* JovSpeakerHelper::getMusicVolTable() const { return kMusicVolTable; }

const char* JovSpeakerHelper::getConfigName() const { return configName; }

JovSpeakerHelper::USECASE_T JovSpeakerHelper::getUsecase() const {
    // Without mLock, so that the audio module's threads never wait here:
    // speakerOn stores the field atomically (under mLock).
    return __atomic_load_n(&mUsecase, __ATOMIC_RELAXED);
}

bool JovSpeakerHelper::hasStereoSpeakers() const { return false; }

bool JovSpeakerHelper::checkBottomSpkOnly() {
    jov::ScopedLock lock(&mLock);
    return hasStereoSpeakers() && mUsecase == SONIFICATION;
}

bool JovSpeakerHelper::softwareSafetyRequired() { return true; }

bool JovSpeakerHelper::useProxyForRingtone() const { return true; }
