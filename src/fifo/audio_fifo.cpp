// AudioFifo: lifecycle, formats, the queue and the blocking waits. The format
// conversion steps are in audio_fifo_conversion.cpp.
#include <string.h>
#include <time.h>

#include <algorithm>

#include "common/jov_log.h"
#include "common/pacing.h"
#include "common/scoped_lock.h"
#include "fifo/chunk_pool.h"
#include "fifo/conversion_bounds.h"
#include "fifo/fifo_counters.h"
#include "fifo/fifo_texts.h"
#include "fifo/refusal_log.h"
#include "fifo/sample_alloc.h"
#include "jov_audio_fifo.h"

namespace {

constexpr unsigned int kDefaultRate = 8000;
constexpr unsigned int kDefaultChannels = 1;
constexpr int kWaitMs = 1000;
constexpr long kNsPerSec = 1000000000L;

short* asSamples(char* p) { return static_cast<short*>(static_cast<void*>(p)); }
short* asSamples(void* p) { return static_cast<short*>(p); }

}  // namespace

AudioFifo::AudioFifo()
    : inputRate(kDefaultRate),
      inputChannels(kDefaultChannels),
      outputRate(kDefaultRate),
      outputChannels(kDefaultChannels),
      scratchCapacity(0),
      highWaterMark(0),
      srcBuffer(nullptr),
      scratchBuffer(nullptr) {
    memset(&srcState, 0, sizeof(srcState));
    memset(&srcConfig, 0, sizeof(srcConfig));
    memset(&srcIo, 0, sizeof(srcIo));
    memset(&waitAbortTime, 0, sizeof(waitAbortTime));
    pthread_mutex_init(&lock, nullptr);
    // Deadlines are on the monotonic clock, so that a step of the wall clock
    // can neither stretch nor cut a wait.
    pthread_condattr_t monotonic;
    pthread_condattr_init(&monotonic);
    pthread_condattr_setclock(&monotonic, CLOCK_MONOTONIC);
    pthread_cond_init(&spaceCond, &monotonic);
    pthread_cond_init(&dataCond, &monotonic);
    pthread_condattr_destroy(&monotonic);
    jov::fifo::fifoTable().add(this);
}

AudioFifo::~AudioFifo() {
    jov::fifo::fifoTable().remove(this);
    jov::fifo::forgetRefusal(this);
    clearLocked();
    pthread_cond_destroy(&dataCond);
    pthread_cond_destroy(&spaceCond);
    pthread_mutex_destroy(&lock);
}

void AudioFifo::setInputFormat(unsigned int rate, unsigned int channels) {
    jov::ScopedLock held(&lock);
    changeFormatLocked(inputRate, inputChannels, rate, channels);
}

void AudioFifo::setOutputFormat(unsigned int rate, unsigned int channels) {
    jov::ScopedLock held(&lock);
    changeFormatLocked(outputRate, outputChannels, rate, channels);
}

void AudioFifo::changeFormatLocked(unsigned int& rate, unsigned int& channels, unsigned int newRate,
                                   unsigned int newChannels) {
    if (rate == newRate && channels == newChannels) return;
    rate = newRate;
    channels = newChannels;
    jov::fifo::forgetRefusal(this);  // a refused pair is logged once per format
    clearLocked();
    srcInit();
}

void AudioFifo::pushInternal(short* samples, unsigned int count) {
    if (samples == nullptr) return;
    jov::fifo::countPush(this, count);
    short* p = samples;
    unsigned int n = count;
    if (inputChannels == 2 && outputChannels == 1) stereo2mono(p, n);
    // Room for the most a push of this size yields in any phase of the
    // converter's frames, so that a kept chunk takes every later push of the
    // size and the pool settles.
    size_t room = n;
    // Both directions convert into the scratch buffer with room for all the
    // push yields. downsample, which must hand its result back in the
    // caller's buffer, is the exported step for callers of their own.
    if (inputRate != outputRate) {
        if (jov::fifoconv::ratioSupported(inputRate, outputRate)) {
            const unsigned int channels = srcConfig.stereo == 1 ? 2 : 1;
            room =
                jov::fifoconv::pushRoomPerChannel(inputRate, outputRate, n / channels) * channels;
        }
        convertRate(p, n);
    }

    // A push that can't get memory for its chunk is lost whole, and says so.
    if (!jov::fifo::storeReversed(chunks, p, n, room))
        JOV_LOGE(jov::fifo::kTag, jov::fifo::kChunkAllocFailed, n);
    pthread_cond_signal(&dataCond);
}

void AudioFifo::push(short* samples, unsigned int count) {
    if (samples == nullptr) return;
    jov::ScopedLock held(&lock);
    pushInternal(samples, count);
}

void AudioFifo::push(char* samples, unsigned int count) { push(asSamples(samples), count); }

void AudioFifo::push(void* samples, unsigned int count) { push(asSamples(samples), count); }

void AudioFifo::blockingPush(short* samples, unsigned int count) {
    if (samples == nullptr) return;
    {
        jov::ScopedLock held(&lock);
        if (awaitSpaceLocked()) {
            pushInternal(samples, count);
            return;
        }
    }
    jov::fifo::countFifo(this, jov::fifo::FifoCount::kBlockingPushTimeouts);
    JOV_LOGE(jov::fifo::kTag, jov::fifo::kBlockingPushTimedOut, static_cast<int>(count));
}

void AudioFifo::blockingPush(char* samples, unsigned int count) {
    blockingPush(asSamples(samples), count);
}

void AudioFifo::blockingPush(void* samples, unsigned int count) {
    blockingPush(asSamples(samples), count);
}

unsigned int AudioFifo::sizeLocked() const {
    const auto total = static_cast<unsigned int>(jov::fifo::queuedSamples(chunks));
    return (inputChannels == 1 && outputChannels == 2) ? 2 * total : total;
}

unsigned int AudioFifo::size() {
    jov::ScopedLock held(&lock);
    return sizeLocked();
}

unsigned int AudioFifo::readLocked(short* out, unsigned int count) {
    const bool widen = inputChannels == 1 && outputChannels == 2;
    const unsigned int wanted = out == nullptr ? 0 : (widen ? count / 2 : count);
    const auto taken = static_cast<unsigned int>(jov::fifo::takeOldest(chunks, out, wanted));
    unsigned int result = taken;
    if (widen) {
        result = 2 * taken;
        mono2stereo(out, result);
    }
    pthread_cond_signal(&spaceCond);
    jov::fifo::countRead(this, result);
    return result;
}

unsigned int AudioFifo::read(short* out, unsigned int count) {
    jov::ScopedLock held(&lock);
    return readLocked(out, count);
}

unsigned int AudioFifo::read(char* out, unsigned int count) { return read(asSamples(out), count); }

unsigned int AudioFifo::read(void* out, unsigned int count) { return read(asSamples(out), count); }

unsigned int AudioFifo::blockingRead(short* out, unsigned int count) {
    {
        jov::ScopedLock held(&lock);
        raiseHighWaterMarkLocked(count);
        if (awaitSamplesLocked(count)) return readLocked(out, count);
    }
    jov::fifo::countFifo(this, jov::fifo::FifoCount::kBlockingReadTimeouts);
    JOV_LOGE(jov::fifo::kTag, jov::fifo::kBlockingReadTimedOut);
    return 0;
}

unsigned int AudioFifo::blockingRead(char* out, unsigned int count) {
    return blockingRead(asSamples(out), count);
}

unsigned int AudioFifo::blockingRead(void* out, unsigned int count) {
    return blockingRead(asSamples(out), count);
}

void AudioFifo::waitForSamples(unsigned int count) {
    {
        jov::ScopedLock held(&lock);
        raiseHighWaterMarkLocked(count);
        if (awaitSamplesLocked(count)) return;
    }
    jov::fifo::countFifo(this, jov::fifo::FifoCount::kWaitTimeouts);
    JOV_LOGE(jov::fifo::kTag, jov::fifo::kWaitForSamplesTimedOut);
}

void AudioFifo::raiseHighWaterMarkLocked(unsigned int count) {
    if (count > highWaterMark) {
        highWaterMark = count;
        pthread_cond_signal(&spaceCond);
    }
}

struct timespec* AudioFifo::getWaitAbortTime() {
    // Monotonic, as the condition variables wait; in whole microseconds.
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ns = static_cast<long long>(now.tv_nsec / 1000) * 1000 +
                         static_cast<long long>(jov::pacedMs(kWaitMs)) * 1000000;
    waitAbortTime.tv_sec = now.tv_sec + static_cast<time_t>(ns / kNsPerSec);
    waitAbortTime.tv_nsec = static_cast<long>(ns % kNsPerSec);
    return &waitAbortTime;
}

bool AudioFifo::awaitSpaceLocked() {
    while (sizeLocked() > highWaterMark) {
        if (!waitLocked(&spaceCond)) return false;
    }
    return true;
}

bool AudioFifo::awaitSamplesLocked(unsigned int count) {
    while (sizeLocked() < count) {
        if (!waitLocked(&dataCond)) return false;
    }
    return true;
}

// False means a timeout or another wait error. True only means woken, so callers test their
// condition again in a loop. Each pass gets a fresh deadline, so the limit applies to one wait,
// not to the whole call.
bool AudioFifo::waitLocked(pthread_cond_t* cond) {
    // The wait keeps its own copy of the deadline: while it sleeps, with the
    // lock released, another waiter may renew waitAbortTime.
    const struct timespec deadline = *getWaitAbortTime();
    return pthread_cond_timedwait(cond, &lock, &deadline) == 0;
}

void AudioFifo::clearLocked() {
    jov::fifo::releaseAll(chunks);
    jov::freeSamples(srcBuffer);
    srcBuffer = nullptr;
    jov::freeSamples(scratchBuffer);
    scratchBuffer = nullptr;
}

void AudioFifo::clear() {
    jov::ScopedLock held(&lock);
    clearLocked();
}

void AudioFifo::signalThreads() {
    jov::ScopedLock held(&lock);
    pthread_cond_signal(&spaceCond);
    pthread_cond_signal(&dataCond);
}
