/*
 * Finds the default proximity sensor and judges it by the constants and functions of the speaker
 * helper's own listener, so that the results say what the listener would make of it. The range is
 * compared first, from the sensor's description alone; then the sensor is enabled on an event
 * queue and the first proximity event within a time limit is classified. Without a sensor the
 * check ends after one warning, with no sensor.event result.
 */
#include "sensor_check.h"

#include <android/sensor.h>
#include <poll.h>
#include <sensor/Sensor.h>
#include <sensor/SensorEventQueue.h>
#include <sensor/SensorManager.h>
#include <utils/Errors.h>

#include <chrono>
#include <cstring>

#include "common/pacing.h"
#include "speaker/proximity_sensor.h"
#include "speaker/speaker_texts.h"

namespace jovcheck {
namespace {

namespace spk = jov::speaker;

// How long the check waits for an event once the sensor is enabled.
constexpr int kEventWaitMs = 1000;

void checkRange(const android::Sensor& sensor, Report* report) {
    const float range = sensor.getMaxValue();
    // String8's conversion, which platform releases old and new both have.
    const char* text = sensor.getName();
    const std::string name = std::string("\"") + text + "\"";
    // The match has to be exact, since a range on either side misleads the listener. Were
    // kFarDistance 5, a sensor whose far reading is 8 would be out of range, and one whose far
    // reading is 1 would count as near.
    if (range == spk::kFarDistance) {
        report->add(Status::kOk, "sensor.proximity", name,
                    format("range 0 to %g, its far reading the listener's", range));
        return;
    }
    report->add(Status::kWarn, "sensor.proximity", name,
                format("range 0 to %g; the listener reads %g as far, less as near and more as out "
                       "of range",
                       range, spk::kFarDistance));
}

// The first proximity event within the wait: true and its distance; false
// when none came (*failure set when reading failed).
bool awaitEvent(android::SensorEventQueue& queue, float* distance, std::string* failure) {
    // One fixed deadline on the monotonic clock: wakeups without a proximity event don't extend
    // the wait, nor does a change of the system time.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(jov::pacedMs(kEventWaitMs));
    for (;;) {
        // Rounded up, so 0.4 ms left polls for 1 ms; rounded down it would be 0 and end the wait
        // early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return false;
        pollfd fd{queue.getFd(), POLLIN, 0};
        // A timeout and an interrupted poll both go back to the top, where the time left decides
        // whether to go on.
        if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
        ASensorEvent events[8];
        const ssize_t n = queue.read(events, 8);
        // WOULD_BLOCK means the queue had nothing to read after all. n is then negative, the loop
        // below runs no pass, and the wait resumes. Other negative values are negated errno codes,
        // hence strerror(-n).
        if (n < 0 && n != android::WOULD_BLOCK) {
            *failure = format(spk::kReadEventsFailed, strerror(static_cast<int>(-n)));
            return false;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (events[i].type == ASENSOR_TYPE_PROXIMITY) {
                *distance = events[i].data[0];
                return true;
            }
        }
    }
}

void checkEvent(android::SensorManager& manager, const android::Sensor& sensor, Report* report) {
    android::sp<android::SensorEventQueue> queue = manager.createEventQueue();
    if (queue == nullptr) {
        report->add(Status::kFail, "sensor.event", "",
                    "no event queue; the listener logs " + quoted(spk::kNoEventQueue));
        return;
    }
    queue->enableSensor(&sensor);
    float distance = 0.0f;
    std::string failure;
    const bool arrived = awaitEvent(*queue, &distance, &failure);
    // Disabled before the outcome is looked at, so that each of the branches below leaves the
    // sensor off.
    queue->disableSensor(&sensor);
    // Tested before `arrived`, which is false for a failed read as well as for a wait that ran
    // out.
    if (!failure.empty()) {
        report->add(Status::kFail, "sensor.event", "", "the listener logs " + quoted(failure));
    } else if (!arrived) {
        report->add(Status::kWarn, "sensor.event", "",
                    format("no event within %d ms of enabling the sensor", kEventWaitMs));
    } else {
        const int state = spk::proximityStateFor(distance);
        if (state == PROXIMITY_UNKNOWN) {
            report->add(Status::kWarn, "sensor.event", "",
                        format("distance %g: out of range; the listener logs %s", distance,
                               quoted(spk::kDistanceOutOfRange).c_str()));
        } else {
            report->add(
                Status::kOk, "sensor.event", "",
                format("distance %g: %s", distance, state == PROXIMITY_NEAR ? "near" : "far"));
        }
    }
}

}  // namespace

void checkSensor(Report* report) {
    android::SensorManager& manager = spk::sensorManager();
    android::Sensor const* sensor = manager.getDefaultSensor(ASENSOR_TYPE_PROXIMITY);
    if (sensor == nullptr) {
        report->add(Status::kWarn, "sensor.proximity", "",
                    "none; the listener logs " + quoted(spk::kNoProximitySensor) +
                        " and safety ramps run their timed course without it");
        return;
    }
    checkRange(*sensor, report);
    checkEvent(manager, *sensor, report);
}

}  // namespace jovcheck
