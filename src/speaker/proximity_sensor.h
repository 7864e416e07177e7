// What the proximity listener takes from the sensor service and from the
// sensor's readings, in one place so that jovaudio-check asks the same.
// Internal.
#ifndef JOV_SPEAKER_PROXIMITY_SENSOR_H
#define JOV_SPEAKER_PROXIMITY_SENSOR_H

#include "jov_proximity_callback.h"

namespace android {
class SensorManager;
}

namespace jov {
namespace speaker {

// The process-wide sensor manager, as the listener reaches it.
android::SensorManager& sensorManager();

// The far reading. Distances below it are near; above it, or negative, out
// of range.
constexpr float kFarDistance = 100.0f;

// The state one reading gives: PROXIMITY_NEAR below kFarDistance,
// PROXIMITY_FAR at it, PROXIMITY_UNKNOWN outside [0, kFarDistance] and for a
// value that is not a number: a faulty sensor's reading must never count as
// far, which would lift a ringtone's attenuation at once.
inline int proximityStateFor(float distance) {
    // Written so that NaN, which fails every comparison, fails the range test.
    if (!(distance >= 0.0f && distance <= kFarDistance)) return PROXIMITY_UNKNOWN;
    if (distance < kFarDistance) return PROXIMITY_NEAR;
    return PROXIMITY_FAR;
}

}  // namespace speaker
}  // namespace jov

#endif  // JOV_SPEAKER_PROXIMITY_SENSOR_H
