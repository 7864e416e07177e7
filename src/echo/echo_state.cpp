#include "echo/echo_state.h"

#include <pthread.h>

#include "echo/echo_texts.h"
#include "jov_echo_control.h"

struct mixer* gMixer = nullptr;

namespace jov {
namespace echo {
namespace {

// Zeroed, then filled by field name: tinyalsa versions differ in the fields
// they have and their order. Start threshold, silence threshold and minimum
// available (where the version has them) stay 0.
constexpr pcm_config loadTimeLoopbackConfig() {
    pcm_config config{};
    config.channels = 2;
    config.rate = 16000;       // replaced by the I2S rate whenever it can be read
    config.period_size = 256;  // frames
    config.period_count = 4;
    config.format = PCM_FORMAT_S16_LE;
    config.stop_threshold = 0x7FFFFFFF;
    return config;
}

std::atomic<bool> gTeardownPending{false};

void disconnectTeardownLocked() JOV_REQUIRES(gEchoLock) {
    ++gTeardownCount;
    stopLoopbackLocked();
    setControlLocked("set_dsp_rate_inform_control", kCtlRateInform, 0);
    setControlLocked("set_micbias_control", kCtlMicBias, 0);
}

// The disconnect callback's way in, which must never wait: the lock only if
// it is free. ScopedLock has no such form, so this pair is written out here;
// being the lock operations themselves, they are outside the analysis, which
// checks their callers.
bool tryLockEcho() JOV_TRY_ACQUIRE(true, gEchoLock) JOV_NO_THREAD_SAFETY_ANALYSIS {
    return pthread_mutex_trylock(&gEchoLock) == 0;
}
void unlockEcho() JOV_RELEASE(gEchoLock) JOV_NO_THREAD_SAFETY_ANALYSIS {
    pthread_mutex_unlock(&gEchoLock);
}

}  // namespace

jov_mutex_t gEchoLock = PTHREAD_MUTEX_INITIALIZER;
std::atomic<bool> gAdspdConnected{false};
std::atomic<uint32_t> gAdspdErrorCount{0};
std::atomic<uint32_t> gAdspdDisconnectCount{0};
pcm* gLoopbackRx = nullptr;
pcm* gLoopbackTx = nullptr;
pcm_config gLoopbackConfig = loadTimeLoopbackConfig();
adspd_callbacks gEcCallbacks = {};
uint32_t gTeardownCount = 0;

// Runs the pending teardown whenever the lock can be had at once. A request
// raised after this thread's test finds either the lock free (and its own
// attempt runs it) or held by a thread that will look again on release.
void runPendingTeardown() {
    while (gTeardownPending.load() && tryLockEcho()) {
        runPendingTeardownLocked();
        unlockEcho();
    }
}

void runPendingTeardownLocked() {
    if (gTeardownPending.exchange(false)) disconnectTeardownLocked();
}

EchoCall::EchoCall() : mLock(&gEchoLock) { runPendingTeardownLocked(); }

EchoCall::~EchoCall() = default;

void requestDisconnectTeardown() {
    gTeardownPending.store(true);
    runPendingTeardown();
}

void resetForTest() {
    ScopedLock lock(&gEchoLock);
    gTeardownPending.store(false);
    if (gLoopbackTx != nullptr) pcm_close(gLoopbackTx);
    if (gLoopbackRx != nullptr) pcm_close(gLoopbackRx);
    gLoopbackTx = gLoopbackRx = nullptr;
    if (gMixer != nullptr) mixer_close(gMixer);
    gMixer = nullptr;
    gAdspdConnected.store(false);
    gAdspdErrorCount.store(0);
    gAdspdDisconnectCount.store(0);
    gLoopbackConfig = loadTimeLoopbackConfig();
    gEcCallbacks = adspd_callbacks{};
}

}  // namespace echo
}  // namespace jov
