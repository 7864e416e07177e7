// Switching the proximity sensor on and off through a JshSensorListener.
#include "jov_speaker_helper.h"

void JovSpeakerHelper::setProximitySensor(SENSOR_STATE_T state) {
    (void)state;  // TEMPORARY until the listener lands
}
