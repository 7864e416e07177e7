// Proximity sensor listener of the speaker helper.
//
// A JshSensorListener watches the proximity sensor for one period of sensor
// use and reports to a ProximityCallback, from a thread of its own: once when
// the proximity state first becomes known (PROXIMITY_FIRST_STATE), and once
// more, finally, when it judges the situation clear (PROXIMITY_ALL_CLEAR): the
// object is far, or the state has stayed unchanged for `idleLimit` quiet
// one-second polls.
//
// Ownership: make it with new and keep a plain pointer. While its thread runs,
// the thread holds the only strong reference, and the listener is destroyed
// on that thread when it ends: after disableSensor() (within about one poll)
// or after the all-clear report. The owner forgets its pointer when it calls
// disableSensor(), and must do so at the latest when the all-clear report
// comes (from within the report is fine). If the thread could not be run,
// or it ended because the sensor service dropped the event queue (a hang-up
// or an error on its descriptor: logged, no further report, no all-clear),
// the listener is kept alive (by a reference beside it) and disableSensor()
// disposes of it. If enableSensor() fails, nothing holds it and the owner
// deletes it (plain delete is safe: no reference to it was ever counted).
//
// Locking: the listener's lock is taken after any lock its owner holds while
// calling it; reports are made without it, so a report may call
// disableSensor() on the same listener. The listener's own thread holds the
// lock only to record or copy the proximity state, never across a call to the
// sensor service; the owner's enableSensor() holds it across such calls.
//
// None of these is for a real-time thread: enabling and disabling talk to the
// sensor service.
//
// Scheduling: the thread runs at the normal policy (SCHED_OTHER, priority 0)
// whatever its creator's. Thread::run takes no scheduling attributes and
// starts the thread with its creator's policy (Debian's libutils ignores the
// priority argument; Android's applies it as the nice value, which a
// SCHED_FIFO thread doesn't use), so the thread leaves a real-time policy
// itself before its first poll. The urgent-audio priority given to run stays
// its nice value on Android.
#ifndef JOV_SENSOR_LISTENER_H
#define JOV_SENSOR_LISTENER_H

#include <utils/Mutex.h>
#include <utils/StrongPointer.h>
#include <utils/Thread.h>

#include "jov_export.h"
#include "jov_proximity_callback.h"
#include "jov_thread_annotations.h"

namespace android {
class Looper;
class SensorEventQueue;
}  // namespace android

class JOV_EXPORT JshSensorListener : public android::Thread {
public:
    // Allocates only libutils' reference-count record; no I/O.
    JshSensorListener();
    // Run by whoever drops the last reference, normally the listener's own
    // thread as it ends. Waits for the thread to end, which it has whenever
    // the last reference goes (the running thread holds one).
    ~JshSensorListener() override;

    // Enables the default proximity sensor and starts the listener's thread
    // ("audio_sensors_thread"), reporting to `callback`. Returns 0, also when
    // already enabled, and also when the thread could not be run (then no
    // reports come); -ENODEV (-19, NO_INIT) when there is no proximity sensor
    // or no event queue could be made.
    // Blocks: the sensor manager's creation on first use (libutils' Singleton
    // lock, connecting to the sensor service), sensor-service IPC (default
    // sensor, event queue, enable, rate), the listener's lock. Allocates (the
    // event queue, a looper, the thread).
    int enableSensor(ProximityCallback* callback, int idleLimit);

    // Disables the sensor and asks the thread to end; never waits for it.
    // Does nothing unless enabled. The listener may be gone once it returns.
    // Blocks: sensor-service IPC (disable), the listener's lock. Allocates
    // nothing; frees a listener whose thread could not be run.
    void disableSensor();

    // Records one proximity distance (centimetres; 100 is the far reading,
    // [0, 100) near, anything outside [0, 100] unknown, as is a value that is
    // not a number). Only while enabled.
    // Blocks: the listener's lock only; no I/O, no allocation.
    void handleProximity(float distance);

    // Looper callback for the event queue's descriptor; `data` is the listener.
    // Returns 1 so that the descriptor stays registered, or 0 when `events`
    // reports a hang-up or an error (the queue is lost: the looper removes the
    // descriptor and the thread ends without a report). Reads the queue
    // without waiting for events; the listener's lock per event.
    static int sensorEventCallback(int fd, int events, void* data);

    // The thread's body, run by android::Thread on the listener's thread:
    // polls the looper once a second until the listener has finished, then
    // returns false, which ends the thread. Reports to the callback from here.
    bool threadLoop() override;

private:
    friend class JshSensorListenerTestPeer;  // tests read the fields' places
    JshSensorListener(const JshSensorListener&) = delete;
    JshSensorListener& operator=(const JshSensorListener&) = delete;

    android::sp<android::SensorEventQueue> mSensorEventQueue;
    ProximityCallback* mCallback;  // not owned
    android::sp<android::Looper> mLooper;
    android::Mutex mLock;  // guards mEnabled, mState, mPrevState
    int mIdleLimit;
    int mIdleCount;  // the listener's thread only
    bool mEnabled JOV_GUARDED_BY(mLock);
    int mState JOV_GUARDED_BY(mLock);
    int mPrevState JOV_GUARDED_BY(mLock);  // mState before the latest event
};

#endif  // JOV_SENSOR_LISTENER_H
