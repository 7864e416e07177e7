// Switching the proximity sensor on and off through a JshSensorListener.
#include <new>

#include "common/jov_log.h"
#include "jov_sensor_listener.h"
#include "jov_speaker_helper.h"
#include "speaker/speaker_texts.h"

namespace {

// Quiet one-second polls after which an unchanged near state counts as clear.
constexpr int kAllClearQuietPolls = 10;

}  // namespace

void JovSpeakerHelper::setProximitySensor(SENSOR_STATE_T state) {
    if (state == mSensorState) return;
    if (state == SENSOR_ENABLED) {
        // Without memory for a listener the sensor stays off, as when it
        // can't be enabled: the ramp runs its timed course.
        mSensorListener = new (std::nothrow) JshSensorListener();
        if (mSensorListener == nullptr) {
            JOV_LOGE(jov::speaker::kTag, jov::speaker::kNoListenerMemory);
            return;
        }
        if (mSensorListener->enableSensor(this, kAllClearQuietPolls) == 0) {
            mSensorState = SENSOR_ENABLED;
            JOV_LOGD(jov::speaker::kTag, jov::speaker::kSensorEnabled);
        } else {
            // Its thread never started and nothing else refers to it.
            delete mSensorListener;
            mSensorListener = nullptr;
        }
    } else if (state == SENSOR_DISABLED) {
        if (mSensorListener == nullptr) return;
        // Only asks the listener's thread to end; the listener disposes of
        // itself when it does.
        mSensorListener->disableSensor();
        mSensorListener = nullptr;
        mSensorState = SENSOR_DISABLED;
        JOV_LOGD(jov::speaker::kTag, jov::speaker::kSensorDisabled);
    }
}
