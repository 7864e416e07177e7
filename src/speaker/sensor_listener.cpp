// JshSensorListener: enabling and disabling the proximity sensor, reading its
// events and the listener thread's one-second polls that turn them into
// reports.
#include <android/sensor.h>
#include <sensor/Sensor.h>
#include <sensor/SensorEventQueue.h>
#include <sensor/SensorManager.h>
#include <string.h>
#include <utils/Errors.h>
#include <utils/Looper.h>
#include <utils/ThreadDefs.h>

#include <new>

#include "common/jov_log.h"
#include "common/normal_thread.h"
#include "common/pacing.h"
#include "jov_sensor_listener.h"
#include "speaker/listener_reports.h"
#include "speaker/proximity_sensor.h"
#include "speaker/speaker_texts.h"
#include "speaker/threadless_listeners.h"

using android::Looper;
using android::Mutex;
using android::SensorManager;
using android::sp;

namespace spk = jov::speaker;

namespace {

constexpr int kEventsPerRead = 8;
constexpr int kPollMs = 1000;
constexpr int64_t kEventRateNs = 20000000;  // 20 ms

thread_local const void* tReporting = nullptr;

struct ReportScope {
    explicit ReportScope(const void* l) { tReporting = l; }
    ~ReportScope() { tReporting = nullptr; }
};

}  // namespace

SensorManager& jov::speaker::sensorManager() {
    return android::Singleton<SensorManager>::getInstance();
}

const void* jov::speaker::reportingListener() { return tReporting; }

JshSensorListener::JshSensorListener()
    : android::Thread(false /* canCallJava */),
      mCallback(nullptr),
      mIdleLimit(0),
      mIdleCount(0),
      mEnabled(false),
      mState(PROXIMITY_UNKNOWN),
      mPrevState(PROXIMITY_UNKNOWN) {
    // The owner deletes a listener whose enableSensor() failed, one that no
    // reference ever counted. libutils' RefBase frees its reference record on
    // such a delete only for an object of weak lifetime. Once referenced, the
    // listener still goes when its last reference goes: nothing holds a weak
    // one but the thread, alongside its strong one.
    extendObjectLifetime(OBJECT_LIFETIME_WEAK);
}

JshSensorListener::~JshSensorListener() {
    // The exit that disableSensor() requests under mLock can let the thread
    // end, and drop the last reference, before disableSensor() has released
    // mLock: wait for it to do so before the lock goes.
    { Mutex::Autolock lock(mLock); }
    if (mLooper != nullptr) {
        mLooper->wake();
        mLooper->removeFd(mSensorEventQueue->getFd());
        mLooper.clear();
    }
    // Returns at once when the thread is not running, which is the case
    // whenever the last reference is dropped: the running thread holds one.
    requestExitAndWait();
}

int JshSensorListener::enableSensor(ProximityCallback* callback, int idleLimit) {
    SensorManager& manager = spk::sensorManager();
    // Declared before the lock so that it is dropped after the lock is
    // released: if this were the last reference, the listener goes last.
    sp<JshSensorListener> self;
    Mutex::Autolock lock(mLock);
    if (mEnabled) return 0;

    android::Sensor const* sensor = manager.getDefaultSensor(ASENSOR_TYPE_PROXIMITY);
    if (sensor == nullptr) {
        JOV_LOGE(spk::kListenerTag, spk::kNoProximitySensor);
        return android::NO_INIT;
    }
    mSensorEventQueue = manager.createEventQueue();
    if (mSensorEventQueue == nullptr) {
        JOV_LOGE(spk::kListenerTag, spk::kNoEventQueue);
        return android::NO_INIT;
    }

    // Without a looper that watches the queue no reading would ever come, and
    // the owner's ramp would hold for good: report the sensor unusable.
    sp<Looper> looper = new (std::nothrow) Looper(false /* callbacks required */);
    if (looper == nullptr || looper->addFd(mSensorEventQueue->getFd(), 0, Looper::EVENT_INPUT,
                                           sensorEventCallback, this) != 1) {
        JOV_LOGE(spk::kListenerTag, spk::kNoLooper);
        mSensorEventQueue.clear();
        return android::NO_INIT;
    }
    mLooper = looper;
    mCallback = callback;
    mIdleLimit = idleLimit;

    // A strong reference across run(): when Thread::run() fails it drops the
    // reference it took for the thread, which would otherwise destroy the
    // listener in the middle of this call. Without a thread nothing else
    // will ever hold the listener, so that reference is kept until
    // disableSensor() disposes of it.
    self = this;
    const android::status_t status =
        run(spk::kListenerThreadName, android::PRIORITY_URGENT_AUDIO, 0);
    if (status != android::OK) {
        JOV_LOGE(spk::kListenerTag, spk::kListenerRunFailed);
        if (status == android::INVALID_OPERATION)
            JOV_LOGD(spk::kListenerTag, spk::kListenerAlreadyRunning);
        spk::keepThreadless(self);
    }

    mSensorEventQueue->enableSensor(sensor);
    mSensorEventQueue->setEventRate(sensor, kEventRateNs);
    mEnabled = true;
    return 0;
}

void JshSensorListener::disableSensor() {
    SensorManager& manager = spk::sensorManager();
    // Dropped after the lock is released; may destroy this listener.
    sp<JshSensorListener> disposeAfterUnlock;
    Mutex::Autolock lock(mLock);
    if (!mEnabled) return;
    mSensorEventQueue->disableSensor(manager.getDefaultSensor(ASENSOR_TYPE_PROXIMITY));
    mState = PROXIMITY_UNKNOWN;
    mEnabled = false;
    if (isRunning()) requestExit();
    disposeAfterUnlock = spk::takeThreadless(this);
}

void JshSensorListener::handleProximity(float distance) {
    Mutex::Autolock lock(mLock);
    if (!mEnabled) return;
    mPrevState = mState;
    mState = spk::proximityStateFor(distance);
    if (mState == PROXIMITY_UNKNOWN) JOV_LOGE(spk::kListenerTag, spk::kDistanceOutOfRange);
}

int JshSensorListener::sensorEventCallback(int /*fd*/, int pollEvents, void* data) {
    JshSensorListener* const listener = static_cast<JshSensorListener*>(data);
    ASensorEvent events[kEventsPerRead];
    ssize_t n;
    while ((n = listener->mSensorEventQueue->read(events, kEventsPerRead)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            // data[0] of a proximity event is the distance.
            if (events[i].type == ASENSOR_TYPE_PROXIMITY) {
                listener->handleProximity(events[i].data[0]);
            }
        }
    }
    if (n < 0 && n != android::WOULD_BLOCK) {
        JOV_LOGD(spk::kListenerTag, spk::kReadEventsFailed, strerror(static_cast<int>(-n)));
    }
    if ((pollEvents & (Looper::EVENT_HANGUP | Looper::EVENT_ERROR)) != 0) {
        // The service dropped the queue: the descriptor stays ready for good,
        // and keeping it registered would spin the looper. The sensor is lost
        // for the rest of this period of use; the listener ends without a
        // report (see threadLoop).
        JOV_LOGE(spk::kListenerTag, (pollEvents & Looper::EVENT_ERROR) != 0
                                        ? spk::kEventQueueFailed
                                        : spk::kEventQueueHungUp);
        listener->requestExit();
        return 0;  // the looper removes the descriptor
    }
    return 1;
}

bool JshSensorListener::threadLoop() {
    // Thread::run took no scheduling attributes.
    jov::leaveRealTimePolicy();
    while (!exitPending()) {
        const int r = mLooper->pollOnce(jov::pacedMs(kPollMs));

        // The owner's disableSensor() writes these on its own thread.
        bool enabled;
        int state;
        int prevState;
        {
            Mutex::Autolock lock(mLock);
            enabled = mEnabled;
            state = mState;
            prevState = mPrevState;
            // Still enabled with an exit pending: the event callback lost the
            // queue. The thread ends without a report, so that the owner's
            // ramp keeps holding (an all-clear would release it early), and
            // the listener is kept as one whose thread never ran, until the
            // owner's disableSensor() disposes of it. Under mLock, so that a
            // disableSensor() comes either before (nothing kept) or after.
            if (enabled && exitPending()) spk::keepThreadless(sp<JshSensorListener>(this));
        }
        // Once disabled the owner has forgotten this listener and may have
        // made a new one: a late report would steer the new one's ramp.
        if (!enabled || exitPending()) return false;

        if (r == Looper::POLL_TIMEOUT) {
            if (state == PROXIMITY_FAR || mIdleCount == mIdleLimit) {
                JOV_LOGD(spk::kListenerTag, spk::kProximityAllClear);
                mIdleCount = 0;
                ReportScope scope(this);
                mCallback->onProximityCallback(state | PROXIMITY_ALL_CLEAR);
                return false;
            }
            mIdleCount = state == PROXIMITY_NEAR ? mIdleCount + 1 : 0;
        } else if (r == Looper::POLL_ERROR) {
            JOV_LOGD(spk::kListenerTag, spk::kLooperError);
            ++mIdleCount;
        } else {
            mIdleCount = 0;
            if (prevState == PROXIMITY_UNKNOWN && state != PROXIMITY_UNKNOWN) {
                ReportScope scope(this);
                mCallback->onProximityCallback(state | PROXIMITY_FIRST_STATE);
            }
        }
    }
    return false;
}
