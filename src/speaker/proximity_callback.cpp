// Key function of the proximity callback interface.
#include "jov_proximity_callback.h"

ProximityCallback::~ProximityCallback() {}
