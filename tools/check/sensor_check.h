// The proximity sensor, as the speaker helper's listener finds it: whether
// there is one, its range against the listener's far reading, and one event
// if one arrives within a second of enabling it.
#ifndef JOV_TOOLS_CHECK_SENSOR_CHECK_H
#define JOV_TOOLS_CHECK_SENSOR_CHECK_H

#include "report.h"

namespace jovcheck {

// sensor.proximity and, when there is a sensor, sensor.event.
void checkSensor(Report* report);

}  // namespace jovcheck

#endif  // JOV_TOOLS_CHECK_SENSOR_CHECK_H
