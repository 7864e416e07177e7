// echo_control_dump (jov_dump.h): the echo reference's mixer, streams and
// daemon connection, read under the echo lock if it is free at once, and the
// counters.
#include <pthread.h>

#include "common/dump_writer.h"
#include "echo/echo_counters.h"
#include "echo/echo_state.h"
#include "jov_dump.h"

namespace {

struct EchoState {
    bool mixer, loopbackRx, loopbackTx;
    pcm_config config;
    uint32_t teardowns;
};

// The state, unless a call holds the echo lock.
bool tryRead(EchoState* state) JOV_NO_THREAD_SAFETY_ANALYSIS {
    if (pthread_mutex_trylock(&jov::echo::gEchoLock) != 0) return false;
    state->mixer = gMixer != nullptr;
    state->loopbackRx = jov::echo::gLoopbackRx != nullptr;
    state->loopbackTx = jov::echo::gLoopbackTx != nullptr;
    state->config = jov::echo::gLoopbackConfig;
    state->teardowns = jov::echo::gTeardownCount;
    pthread_mutex_unlock(&jov::echo::gEchoLock);
    return true;
}

const char* openText(bool open) { return open ? "open" : "closed"; }

}  // namespace

extern "C" int echo_control_dump(int fd) {
    EchoState state = {};
    const bool read = tryRead(&state);
    jov::DumpWriter out;
    out.heading("echo reference");
    if (read) {
        out.field("mixer", "%s", openText(state.mixer));
        out.field("loopback playback", "%s", openText(state.loopbackRx));
        out.field("loopback capture", "%s", openText(state.loopbackTx));
        out.field("loopback config", "%u Hz, %u channels, %u periods of %u frames",
                  state.config.rate, state.config.channels, state.config.period_count,
                  state.config.period_size);
        out.field("teardowns after a drop", state.teardowns);
    } else {
        out.busy("the echo lock");
    }
    out.flag("daemon connected", jov::echo::gAdspdConnected.load());
    out.field("daemon errors", jov::echo::gAdspdErrorCount.load());
    out.field("daemon disconnects", jov::echo::gAdspdDisconnectCount.load());
    out.counters(jov::echo::echoCounters(), jov::echo::kEchoCountNames);
    return out.flushTo(fd);
}
