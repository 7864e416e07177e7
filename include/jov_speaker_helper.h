// Speaker safety: JovSpeakerHelper protects the user's hearing when the
// loudspeaker comes on loud right after earpiece use, or for a ringtone. It
// finds the gain path the hardware offers (the TFA9890 amplifier's volume
// control, or software gain applied to PCM frames), attenuates the loudspeaker
// and takes the attenuation away step by step on a ramp thread, steered by the
// proximity sensor.
//
// Attenuations are in units of 0.5 dB. All mixer controls belong to card 0.
//
// What a call may wait for. Each function below says which of these apply.
// - mLock: the helper's state lock, held by another thread for one short
//   piece of work: a ramp step (mixer I/O, at its end a sensor switch), an
//   event call (earpiecePing, speakerOn, speakerOff, a ringtone filter or
//   offload call: mixer I/O, a sensor switch, starting a thread), a proximity
//   report, or a detection (file and mixer I/O). No thread waits for another
//   thread while holding it.
// - the creation lock (mInstanceLock): only until the process-wide instance
//   exists; its first maker holds it through construction and detection.
// - detection: fopen/fgets of "/proc/asound/cards" and opening card 0's mixer
//   (file I/O and ioctls), run until it has once succeeded.
// - mixer I/O: a tinyalsa control write, an ioctl on the sound card.
// - sensor-service IPC: enabling the proximity sensor (creating an event
//   queue, enabling, setting the rate, starting the listener's thread) or
//   disabling it; never waiting for the listener's thread. The listener's
//   own lock (jov_sensor_listener.h) and a process-wide lock of the listeners
//   kept without a thread come with it, each held for a few field updates.
// - the ramp-thread count: a process-wide lock held only to update a short
//   list, when a ramp thread starts or ends and in the destructor's wait.
// No test seam takes a lock: the clock and failure seams of the shipped
// library are atomic reads.
// Allocation: the instance, a detection (stdio and tinyalsa), a ramp start
// (a thread and a listener with its event queue and looper). Nothing else
// allocates.
// Real-time path (the playback thread): jsh_sw_ramp_frame, swRampFrame and
// JovSpeakerHelper_isRingtoneMode/getUsecase take no lock, make no system
// call and allocate or free nothing once the instance exists; make it first
// (getInstance()) off that path. earpiecePing takes mLock alone.
// The ramp thread runs at the normal scheduling policy (SCHED_OTHER, priority
// 0) whatever the policy of the thread whose speakerOn started it, and so does
// the listener's thread: mixer and sensor-service I/O never run at audio
// priority.
#ifndef JOV_SPEAKER_HELPER_H
#define JOV_SPEAKER_HELPER_H

#include <pthread.h>
#include <stdint.h>
#include <sys/time.h>
#include <time.h>

#include "jov_export.h"
#include "jov_proximity_callback.h"
#include "jov_thread_annotations.h"

#ifdef __cplusplus
#include <atomic>

class JshSensorListener;
struct mixer;
struct mixer_ctl;

// Gain path found by detection.
enum RAMP_TYPE_T : int32_t {
    RAMP_UNKNOWN = 0,  // detection has not succeeded
    RAMP_HW_GAIN = 1,  // the amplifier's volume control
    RAMP_SW_GAIN = 2,  // gain applied to PCM frames by swRampFrame
    RAMP_NONE = 3,     // no speaker ramp: speakerOn does nothing
};

class JOV_EXPORT JovSpeakerHelper : public ProximityCallback {
public:
    // Kind of sound on the loudspeaker. Values outside 0..5 count as MUSIC.
    enum USECASE_T : int32_t {
        MUSIC = 0,
        VOICE = 1,
        RINGTONE = 2,
        SONIFICATION = 3,
        TTS = 4,
        SAFE = 5,  // never attenuated
    };

    enum SENSOR_STATE_T : int32_t {
        SENSOR_ENABLED = 0,
        SENSOR_DISABLED = 1,
    };

    // The process-wide instance, made (and detection first run) on the first
    // call, under mInstanceLock. Never destroyed; null only while there is no
    // memory to make it (the next call tries again).
    // Blocks: until the instance exists, on the creation lock, allocation and
    // detection. Once it exists: no lock, no allocation, safe on the real-time
    // path.
    static JovSpeakerHelper* getInstance();

    // Fields as after construction, then detection (init).
    // Blocks: detection. Allocates (detection).
    JovSpeakerHelper();
    // Cancels a running ramp, disables the proximity sensor, waits for this
    // object's ramp threads to leave (at most one step) and closes the mixer.
    // A listener report already under way may still arrive: the process-wide
    // instance is never destroyed, and whoever destroys another helper lets its
    // listener end first.
    // Blocks: mLock, mixer I/O, sensor-service IPC, up to one ramp step (250
    // ms) for the ramp threads.
    virtual ~JovSpeakerHelper();

    JovSpeakerHelper(const JovSpeakerHelper&) = delete;
    JovSpeakerHelper& operator=(const JovSpeakerHelper&) = delete;

    // ProximityCallback: a report of the sensor listener, on the listener's
    // thread. Blocks: mLock; may cancel the ramp (mixer I/O) and disable the
    // sensor (sensor-service IPC). Allocates nothing.
    void onProximityCallback(int flags) override JOV_EXCLUDES(mLock);
    // The loudspeaker is on (or still on) at this volume step (0..15; larger
    // steps count as 15, negative ones as 0) and use case. Runs detection until
    // it has succeeded, and may start a safety ramp.
    // Blocks: detection (until it has succeeded), mLock, sensor-service IPC
    // and the ramp-thread count when a ramp starts, mixer I/O (the amplifier's
    // mode). Allocates when it detects or starts a ramp.
    virtual void speakerOn(int volumeIndex, USECASE_T usecase) JOV_EXCLUDES(mLock);
    // The loudspeaker went off: cancels a running ramp (full level at once).
    // Blocks: mLock, mixer I/O and sensor-service IPC when a ramp runs.
    // Allocates nothing.
    virtual void speakerOff() JOV_EXCLUDES(mLock);
    // The earpiece went on or off. Takes mLock and no other lock; no
    // allocation or free, no system call (the clock is read through the
    // vDSO), except that the earpiece coming back within 3 s of going off
    // logs a debug line (the platform log: a write).
    virtual void earpiecePing(bool on) JOV_EXCLUDES(mLock);
    // mLock held. Starts a detached ramp thread, superseding any earlier one,
    // at the normal scheduling policy. Allocates (the thread); takes the
    // ramp-thread count's lock.
    virtual void startRamp() JOV_REQUIRES(mLock);
    // mLock held. Ends a running ramp: trim 0 at once (mixer I/O), sensor
    // disabled (sensor-service IPC).
    virtual void cancelRamp() JOV_REQUIRES(mLock);
    // mLock held. mUsecase isn't SAFE and its attenuation at mVolumeIndex is 0
    // or more. No I/O.
    virtual bool exceedsThreshold() const JOV_REQUIRES(mLock);
    // mLock held. Whether the loudspeaker coming on now needs a ramp; sets
    // mRingtoneRamp for a ramp that follows the first proximity report. No I/O.
    virtual bool rampNeeded(USECASE_T usecase) JOV_REQUIRES(mLock);

    // Detection of the gain path; does nothing once it has succeeded. Holds
    // mLock throughout, so that two threads never detect at once.
    // Blocks: mLock, detection (until it has succeeded). Allocates (stdio,
    // tinyalsa) while it detects.
    void init() JOV_EXCLUDES(mLock);

    // mLock held. Attenuation of mUsecase at mVolumeIndex: 0 for SAFE, else the
    // table entry (-1: no protection needed). A step outside 0..15 reads the
    // nearest one (a negative step reads step 0).
    int getCurAttenuation() const JOV_REQUIRES(mLock);
    // These four never block and allocate nothing.
    const int* getVoiceVolTable() const;
    const int* getRingVolTable() const;
    const int* getMusicVolTable() const;
    const char* getConfigName() const;
    // The use case of the last speakerOn. No lock (an atomic read), no
    // allocation: safe on the real-time path.
    USECASE_T getUsecase() const;
    // These three never block and allocate nothing.
    bool hasStereoSpeakers() const;
    bool softwareSafetyRequired();
    bool useProxyForRingtone() const;
    // Only the bottom speaker plays; with this configuration always false.
    // Blocks: mLock only; no system call, no allocation.
    bool checkBottomSpkOnly() JOV_EXCLUDES(mLock);

    // mLock held. Writes the combined attenuation (safety trim plus the
    // ringtone filter trim) to the gain path: mixer I/O on the amplifier
    // (every value of each volume control, kept inside the range the control
    // reports; a refused write is logged), or the software gain (and, in
    // offload mode, the offload volume: mixer I/O).
    void applyTrimUnsafe() JOV_REQUIRES(mLock);
    // Activating (or deactivating) resets the filter trim to 255; a new trim
    // counts only while the filter is active.
    // Blocks: mLock, mixer I/O. Allocates nothing.
    void setRingtoneFilterActive(bool active) JOV_EXCLUDES(mLock);
    void setRingtoneFilterTrim(int trim) JOV_EXCLUDES(mLock);
    // Compressed offload playback on or off.
    // Blocks: mLock; mixer I/O when offload ends during a software ramp (the
    // ramp hands back the offload volume). Allocates nothing.
    void setOffloadFlag(bool offload) JOV_EXCLUDES(mLock);
    // Linear offload volumes (1.0 is full). 0, or -EINVAL (-22) without the
    // offload volume control.
    // Blocks: mLock, mixer I/O. Allocates nothing.
    int updateOffloadVolume(float left, float right) JOV_EXCLUDES(mLock);

    // mLock held. Enables the proximity sensor through a new listener
    // (allocates; sensor-service IPC), or disables it (sensor-service IPC).
    void setProximitySensor(SENSOR_STATE_T state) JOV_REQUIRES(mLock);
    // mLock held. Safety trim of ramp step `step`: 3 dB above the table
    // attenuation at step 0, the table attenuation at step 6, then falling
    // faster down to 0. No I/O.
    int getRampVolume(int step) const JOV_REQUIRES(mLock);
    // The ramp thread's body: one step every 250 ms under mLock.
    void safetyRamp() JOV_EXCLUDES(mLock);
    // Start routine of the ramp thread; arg is the helper. Returns NULL.
    static void* safetyThreadEntrance(void* arg);
    // Scales `count` samples in place by the software gain. No lock, no
    // system call, no allocation or free: safe on the playback thread while a
    // ramp changes the gain, also while another thread holds mLock.
    void swRampFrame(short* samples, unsigned int count);

protected:
    JshSensorListener* mSensorListener JOV_GUARDED_BY(mLock);
    RAMP_TYPE_T mRampType JOV_GUARDED_BY(mLock);
    SENSOR_STATE_T mSensorState JOV_GUARDED_BY(mLock);
    bool mInitialized JOV_GUARDED_BY(mLock);
    USECASE_T mUsecase JOV_GUARDED_BY(mLock);
    int32_t mVolumeIndex JOV_GUARDED_BY(mLock);
    bool mRampActive JOV_GUARDED_BY(mLock);
    int32_t mSafetyTrim JOV_GUARDED_BY(mLock);
    bool mSpeakerOn JOV_GUARDED_BY(mLock);
    bool mEarpieceOn JOV_GUARDED_BY(mLock);
    bool mRingtoneRamp JOV_GUARDED_BY(mLock);
    bool mRingtoneFilterActive JOV_GUARDED_BY(mLock);
    int32_t mRingtoneFilterTrim JOV_GUARDED_BY(mLock);
    // Written under mLock, read by swRampFrame without it.
    std::atomic<float> mSwGain;
    float mOffloadVolumeLeft JOV_GUARDED_BY(mLock);
    float mOffloadVolumeRight JOV_GUARDED_BY(mLock);
    bool mOffloadMode JOV_GUARDED_BY(mLock);
    struct mixer* mMixer JOV_GUARDED_BY(mLock);
    struct mixer_ctl* mVolumeCtl JOV_GUARDED_BY(mLock);
    struct mixer_ctl* mVolumeCtlRight JOV_GUARDED_BY(mLock);
    struct mixer_ctl* mOffloadVolumeCtl JOV_GUARDED_BY(mLock);
    struct mixer_ctl* mModeCtl JOV_GUARDED_BY(mLock);
    struct mixer_ctl* mModeCtlRight JOV_GUARDED_BY(mLock);
    time_t mSpeakerOnTime JOV_GUARDED_BY(mLock);
    time_t mSpeakerOffTime JOV_GUARDED_BY(mLock);
    struct timeval mEarpieceOnTime JOV_GUARDED_BY(mLock);
    struct timeval mEarpieceOffTime JOV_GUARDED_BY(mLock);
    pthread_t mRampThread JOV_GUARDED_BY(mLock);
    // Guards every field above. Lock order: this before the listener's lock.
    jov_mutex_t mLock;

    static JovSpeakerHelper* mInstance JOV_GUARDED_BY(mInstanceLock);
    static jov_mutex_t mInstanceLock;
};

extern "C" {
#endif  // __cplusplus

// Names of the use cases, indexed by value, for the audio module.
JOV_EXPORT extern const char* const ucstrings[6];
// Name of the speaker configuration: "Front-Speaker Default".
JOV_EXPORT extern const char* configName;

// Flat entry points: each uses the process-wide instance (making it, and
// running detection, on first use: the creation lock, allocation and
// detection) and forwards one call. Without memory for the instance they do
// nothing and return 0 (jsh_set_offload_volume: -EINVAL). What each may wait
// for once the instance exists:

// Applies the software gain to a buffer of `size` bytes of 16-bit samples (an
// odd last byte is left alone). No lock, no system call, no allocation or
// free: safe on the real-time path.
JOV_EXPORT void jsh_sw_ramp_frame(short* samples, uint32_t size);
// Offload volumes (linear, 1.0 full); the first argument is ignored. 0, or
// -EINVAL (-22) without the offload volume control. Blocks: mLock, mixer I/O.
JOV_EXPORT int jsh_set_offload_volume(int ignored, float left, float right);
// Offload playback on or off. Blocks: mLock; clearing it during a software
// ramp writes the offload volume (mixer I/O).
JOV_EXPORT void jsh_set_offload_playback_flag(void);
JOV_EXPORT void jsh_clear_offload_playback_flag(void);
// 1 when only the bottom speaker plays; with this configuration always 0.
// Blocks: mLock only; no system call, no allocation.
JOV_EXPORT int jsh_check_if_bottom_speaker_only(void);
// 1 when the current use case is RINGTONE, else 0. No lock, no system call,
// no allocation or free: safe on the real-time path.
JOV_EXPORT int JovSpeakerHelper_isRingtoneMode(void);
// Ringtone filter on (silencing a ringtone until a level is set) or off.
// Blocks: mLock, mixer I/O.
JOV_EXPORT void JovSpeakerHelper_enableRingtoneModeOverride(void);
JOV_EXPORT void JovSpeakerHelper_disableRingtoneModeOverride(void);
// Filter trim in 0.5 dB units; counts only while the filter is on.
// Blocks: mLock, mixer I/O.
JOV_EXPORT void JovSpeakerHelper_setRingtoneModeLevel(int level);
// Only makes sure the instance exists; the latency is ignored. Once the
// instance exists: no lock, no system call, no allocation.
JOV_EXPORT void JovSpeakerHelper_setAudioLatency(int latency);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // JOV_SPEAKER_HELPER_H
