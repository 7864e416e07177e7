// Counters of the echo control, process-wide like its state. Each count is a
// relaxed atomic addition. Internal.
#ifndef JOV_ECHO_ECHO_COUNTERS_H
#define JOV_ECHO_ECHO_COUNTERS_H

#include "common/counter_set.h"

namespace jov {
namespace echo {

enum class EchoCount {
    kEnables,   // set_echo_control calls that turn the reference on
    kDisables,  // ... and off
    kFailures,  // calls that logged a failure: no mixer, path, telling the DSP
    kCount
};

// Names in the dump, in EchoCount order.
extern const char* const kEchoCountNames[];

CounterSet<EchoCount>& echoCounters();

inline void countEcho(EchoCount which) { echoCounters().add(which); }

}  // namespace echo
}  // namespace jov

#endif  // JOV_ECHO_ECHO_COUNTERS_H
