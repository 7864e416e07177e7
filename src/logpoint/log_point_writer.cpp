// The writer thread: opens the file, writes the queued blocks in order and
// finalises the WAV header when the logger stops.
//
// The file is unbuffered, so that the count a write returns is what reached the
// file: after a short write the rest of the block is written next time, and no
// byte is lost in, or repeated from, a stdio buffer.
#include <errno.h>
#include <string.h>
#include <sys/prctl.h>
#include <time.h>
#include <utils/Vector.h>

#include "common/jov_log.h"
#include "common/scoped_lock.h"
#include "jov_log_point.h"
#include "logpoint/block_queue.h"
#include "logpoint/logpoint_texts.h"
#include "logpoint/wave_header.h"
#include "logpoint/writer_state.h"

namespace {

constexpr char kThreadName[] = "Audio Logpoint";
// Pause between write attempts while writes fail (a full disk): the data
// stays queued, and the thread neither spins nor floods the log.
constexpr long kRetryPauseNs = 100L * 1000 * 1000;
constexpr long kNsPerSecond = 1000L * 1000 * 1000;

}  // namespace

void* LogPoint::threadEntrance(void* logger) {
    static_cast<LogPoint*>(logger)->threadLoop();
    return nullptr;
}

void LogPoint::threadLoop() {
    prctl(PR_SET_NAME, kThreadName, 0, 0, 0);

    // The setters change none of these while `running` is set.
    char name[sizeof(filename)];
    bool wave;
    {
        jov::ScopedLock lock(&queueLock);
        memcpy(name, filename, sizeof(name));
        wave = sampleRate != 0 && channels != 0;
    }

    // Close-on-exec: a program the audio process starts gets no copy of it.
    FILE* file = fopen(name, "w+e");
    if (file == nullptr) {
        const int error = errno;
        bool report;
        {
            jov::ScopedLock lock(&queueLock);
            report = queue()->openFailed();
        }
        if (report)
            JOV_LOGE(jov::logpoint::kTag, jov::logpoint::kOpenFailed, name, strerror(error));
        // The queued blocks stay queued until a setter lets a writer try again.
        jov::ScopedLock lock(&queueLock);
        running = false;
        return;
    }
    setvbuf(file, nullptr, _IONBF, 0);
    jov::logpoint::WriterState state;

    if (wave) writeWaveHeader(file);
    if (fseek(file, 0, SEEK_END) != 0) {
        JOV_LOGE(jov::logpoint::kTag, jov::logpoint::kSeekEndFailed, strerror(errno));
    }

    for (;;) {
        bool stopping;
        {
            jov::ScopedLock lock(&queueLock);
            // Testing and waiting under the lock: a stop can't slip in between.
            if (queue()->empty() && running) pthread_cond_wait(&queueCond, &queueLock);
            stopping = !running;
        }
        const bool drained = drainQueue(file, name, state);
        // After a stop request one more drain has been made: every block
        // queued before the stop is written, unless writes fail.
        if (stopping) break;
        if (!drained) {
            jov::ScopedLock lock(&queueLock);
            pauseBeforeRetryLocked();
        }
    }

    if (wave) writeWaveHeader(file);
    fclose(file);
    // `running` was cleared by the stop request; the destructor joins this thread.
}

// A pass takes the blocks queued when it starts: their pointers are copied
// under the lock, the blocks written without it, and the written ones removed
// (and freed) from the queue together. The lock is held for a copy of
// pointers and the removal, never for a write.
bool LogPoint::drainQueue(FILE* file, const char* name, jov::logpoint::WriterState& state) {
    for (;;) {
        size_t queued;
        {
            jov::ScopedLock lock(&queueLock);
            queued = queue()->count();
        }
        if (queued == 0) return true;

        // Only the writer removes blocks: the first `queued` stay where they
        // are, and valid, until the pass removes them.
        size_t count;
        Buffer** pass = state.passSlots(queued, &count);
        {
            jov::ScopedLock lock(&queueLock);
            queue()->copyFront(pass, count);
        }
        size_t written = 0;
        size_t bytes = 0;
        while (written < count && state.writeRest(file, *pass[written], name)) {
            bytes += pass[written]->length;
            ++written;
        }
        {
            jov::ScopedLock lock(&queueLock);
            queue()->removeWritten(written, bytes);  // and frees them
        }
        if (written < count) return false;
    }
}

void LogPoint::pauseBeforeRetryLocked() {
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_nsec += kRetryPauseNs;
    if (deadline.tv_nsec >= kNsPerSecond) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= kNsPerSecond;
    }
    // Blocks queued meanwhile signal the condition too: only a stop or the
    // deadline ends the pause.
    while (running) {
        if (pthread_cond_timedwait(&queueCond, &queueLock, &deadline) == ETIMEDOUT) break;
    }
}

void LogPoint::writeWaveHeader(FILE* file) {
    uint32_t rate;
    uint32_t channelCount;
    {
        jov::ScopedLock lock(&queueLock);
        rate = sampleRate;
        channelCount = channels;
    }
    if (fseek(file, 0, SEEK_END) != 0) {
        JOV_LOGE(jov::logpoint::kTag, jov::logpoint::kHeaderSeekEndFailed, strerror(errno));
    }
    // The file length as a signed 32-bit value: longer files get the sizes of
    // an empty one.
    const int32_t fileLength = static_cast<int32_t>(ftell(file));
    if (fseek(file, 0, SEEK_SET) != 0) {
        JOV_LOGE(jov::logpoint::kTag, jov::logpoint::kHeaderSeekStartFailed, strerror(errno));
    }
    uint8_t header[jov::kWaveHeaderSize];
    jov::formatWaveHeader(header, rate, channelCount, fileLength);
    if (fwrite(header, 1, sizeof(header), file) < sizeof(header)) {
        JOV_LOGE(jov::logpoint::kTag, jov::logpoint::kHeaderWriteFailed, strerror(errno));
        clearerr(file);
    }
}
