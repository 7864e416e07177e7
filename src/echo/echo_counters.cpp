#include "echo/echo_counters.h"

namespace jov {
namespace echo {
namespace {

CounterSet<EchoCount> gCounters;

}  // namespace

const char* const kEchoCountNames[] = {
    "enables",
    "disables",
    "failures",
};
static_assert(sizeof(kEchoCountNames) / sizeof(kEchoCountNames[0]) ==
                  static_cast<size_t>(EchoCount::kCount),
              "one name per counter");

CounterSet<EchoCount>& echoCounters() { return gCounters; }

}  // namespace echo
}  // namespace jov
