// The one-operation interface through which the proximity sensor listener
// reports to its owner (the speaker helper).
#ifndef JOV_PROXIMITY_CALLBACK_H
#define JOV_PROXIMITY_CALLBACK_H

#include "jov_export.h"

// Flags word of onProximityCallback: the proximity state in the low two bits,
// plus at most one of the event bits.
enum {
    PROXIMITY_UNKNOWN = 0,
    PROXIMITY_NEAR = 1,
    PROXIMITY_FAR = 2,
    PROXIMITY_FIRST_STATE = 4,  // the state has just become known
    PROXIMITY_ALL_CLEAR = 8,    // the listener judges the situation clear and ends
};

#ifdef __cplusplus
class JOV_EXPORT ProximityCallback {
public:
    // Defined out of line, so that the shared object exports the interface's
    // vtable and type information from one place in every build type.
    virtual ~ProximityCallback();
    // Called on the listener's thread, without the listener's lock held: an
    // implementation may call the listener's disableSensor() from here. It
    // should not wait for that thread.
    virtual void onProximityCallback(int flags) = 0;
};
#endif

#endif  // JOV_PROXIMITY_CALLBACK_H
