// Audio data logger: dumps blocks of audio bytes into a file, raw or as a WAV
// file of 16-bit PCM, without file input or output on the calling thread.
//
// logData copies each block into a queue and returns; a writer thread owned by
// the logger writes the blocks, in the order they were logged, to one file. The
// first logData starts the writer, which runs until the logger is destroyed or
// until it fails to open the file. While it runs, the file name and the header
// values are fixed: the setters log a refusal and change nothing.
//
// After a failed open (logged once for each name) the logger starts no writer
// and drops the blocks logged, until a setter is called: the blocks queued
// before the failure stay queued, the next logData starts a writer again, and
// the setter logs how many blocks were dropped meanwhile. The queue holds at
// most 768000 bytes (4 s of 48 kHz stereo 16-bit audio); a block that doesn't
// fit is dropped, and a run of such drops is logged once. Writes that fail
// (a full disk) are retried, quietly, every 100 ms while the logger runs; the
// blocks still unwritten when it is closed are counted in the log, and so is a
// file removed while it was being written.
//
// Calling order: make the logger, name the file, give the header values for a
// WAV file, log blocks, close. A logger must not be destroyed while another
// thread still calls it. Failures are logged under the tag "AudioLogPoint".
//
// Threads and blocking. Each logger has one lock. The writer holds it only to
// read, remove and give back queue entries and to test whether to wait,
// never while it writes; the naming calls hold it while they check or create
// the default directory. File output happens only on the writer thread, and in
// writeWaveHeader when a caller calls it; the naming calls touch the file
// system only for the default directory. Only logData is meant for the audio
// (real-time) path: it never waits for file output, it may wait for the lock
// as long as another thread holds it as above, and it costs one copy and a
// short critical section; the call that starts a writer also creates a
// thread. Everything else belongs to set-up and tear-down. Logging goes to
// the platform log; on the audio path logData logs only a run of drops from a
// full queue or for want of memory (once each), a writer thread that can't be
// started, and null data.
//
// Memory. Naming the file reserves the queue's storage, about 0.8 MB: room
// for the queue's bound of blocks of 256 bytes or more, their bookkeeping
// included, and for their pointers. From then on logData allocates nothing,
// and the writer frees only blocks allocated on their own: the storage is
// reused in the order the blocks are logged. logData allocates (one
// allocation per block) only when that storage has no room for the block:
// before the file is named, when the reservation was refused, or while many
// blocks smaller than 256 bytes are queued; and the pointers' ring grows (an
// allocation) when more blocks are queued than it has room for. The storage
// goes back when the logger is destroyed.
//
// logData takes the logger's lock once and signals the writer when it queues a
// block (a futex wake only when the writer waits); besides those log lines it
// makes no system call. The writer runs at the normal scheduling policy
// (SCHED_OTHER, priority 0) whatever the policy of the thread whose logData
// started it: file output never runs at audio priority.
#ifndef JOV_LOG_POINT_H
#define JOV_LOG_POINT_H

#include <pthread.h>
#include <stdint.h>
#include <stdio.h>

#include "jov_export.h"
#include "jov_thread_annotations.h"

#ifdef __cplusplus

namespace android {
template <class TYPE>
class Vector;
}  // namespace android

namespace jov {
namespace logpoint {
class BlockQueue;
struct WriterState;
}  // namespace logpoint
}  // namespace jov

class LogPoint;

extern "C" {
// The logger's file name, valid as long as the logger lives and changed by the
// next naming call; null for a null logger. An unnamed logger has "". Takes no
// lock, allocates nothing.
JOV_EXPORT const char* getFilename(LogPoint* logger);
}

class JOV_EXPORT LogPoint {
public:
    // One queued block: a copy of the bytes logged.
    struct Buffer {
        uint8_t* data;    // owned, `length` bytes
        uint32_t length;  // bytes
    };

    // Makes the empty queue and runs init(). Allocates; doesn't block.
    LogPoint();
    // Stops the writer (it writes what is queued, finalises the header and
    // closes the file) and frees whatever is still queued. Blocks: joins the
    // writer, so it waits for all of that file output, however long a write
    // takes (a full pipe: until it is read).
    virtual ~LogPoint();

    LogPoint(const LogPoint&) = delete;
    LogPoint& operator=(const LogPoint&) = delete;

    // Initialisation step of a new logger: empty queue, idle, no header values,
    // no name. Run once, by the constructor. Neither blocks nor allocates.
    void init();

    // Names the default directory, followed by "/"; creates the directory
    // (mode 0755) when it is missing. Refused while running.
    //
    // The naming calls take the lock and, holding it, check or create the
    // default directory (file-system calls, relative names only for setFile);
    // they allocate (the directory's path, and once the queue's storage, see
    // above). The timestamp reads the local time zone, which may read its file
    // once.
    void setDefaultPath();

    // Absolute names are taken as they are, others are placed in the default
    // directory; either way cut to 254 characters. Refused while running, and
    // for a null name.
    void setFile(const char* name);

    // setFile with prefix, local month, day, hour, minute, second (two digits
    // each, no year) and suffix. Refused while running, and for a null prefix
    // or suffix.
    void setFileWithTimestamp(const char* prefix, const char* suffix);

    // A WAV header is written when both are non-zero. Refused while running.
    // Takes the lock; doesn't allocate.
    void setWaveHeaderInfo(unsigned int sampleRate, unsigned int channels);

    // Queues a copy of `length` bytes and starts the writer if it isn't running
    // (see above for when the block is dropped instead). Null data is refused
    // unless `length` is 0. A block that finds no memory is dropped, and a run
    // of such drops is logged once. Never waits for file output: the audio
    // path's call (see above). Once the file is named it allocates nothing
    // (see above for when it does) and takes the lock briefly; the call that
    // starts a writer creates its thread and joins the writer that last failed
    // to open, which has already ended.
    void logData(const void* data, unsigned int length);

    // Starts a writer thread unless one is running or the last one failed to
    // open the file. Takes the lock; creates a thread (and joins an ended one).
    void run();

    // Writes the 44-byte WAV header at the start of `file`, with the sizes
    // taken from the file's current length. File output: the writer's call;
    // takes the lock briefly to read the header values.
    void writeWaveHeader(FILE* file);

    // The writer's body: all the file output, on the writer thread.
    void threadLoop();

    // Start routine of the writer thread: runs threadLoop on `logger`, returns null.
    static void* threadEntrance(void* logger);

private:
    friend const char* getFilename(LogPoint* logger);
    friend struct LogPointInspector;
    friend struct LogPointDumpView;

    // What `buffers` points at, null when it couldn't be allocated.
    JOV_INTERNAL jov::logpoint::BlockQueue* queue() JOV_REQUIRES(queueLock);
    // A setter changed a value: writers held after a failed open may start
    // again. Returns the blocks dropped while they were held.
    JOV_INTERNAL uint32_t settingAcceptedLocked() JOV_REQUIRES(queueLock);
    // With `running` clear and a queue: joins the previous writer and starts a new one.
    JOV_INTERNAL void startWriterLocked() JOV_REQUIRES(queueLock);
    // Unless running (then logs `refusal`): `name`, composed as setFile does,
    // becomes filename.
    JOV_INTERNAL void applyName(const char* name, const char* refusal) JOV_EXCLUDES(queueLock);
    // Writes queued blocks until the queue is empty (true) or a write falls short (false).
    JOV_INTERNAL bool drainQueue(FILE* file, const char* name, jov::logpoint::WriterState& state)
        JOV_EXCLUDES(queueLock);
    // Waits before the next write attempt, unless stopped meanwhile.
    JOV_INTERNAL void pauseBeforeRetryLocked() JOV_REQUIRES(queueLock);

    // The fields are guarded by queueLock. The setters change filename,
    // sampleRate and channels only while no writer runs; the writer takes its
    // copies under the lock when it starts.

    // At most 254 characters and a terminator.
    char filename[255] JOV_GUARDED_BY(queueLock);
    // Blocks not yet written, oldest first; the writer removes the ones it has
    // written at the end of each pass over the queue.
    android::Vector<Buffer*>* buffers JOV_PT_GUARDED_BY(queueLock);
    // A writer was started and hasn't stopped.
    bool running JOV_GUARDED_BY(queueLock);
    uint32_t sampleRate JOV_GUARDED_BY(queueLock);
    uint32_t channels JOV_GUARDED_BY(queueLock);
    // The last writer started; joinable.
    pthread_t writerThread JOV_GUARDED_BY(queueLock);
    jov_mutex_t queueLock;
    // Signalled when a block was queued and when the logger stops.
    pthread_cond_t queueCond;
};

#else

typedef struct LogPoint LogPoint;
JOV_EXPORT const char* getFilename(LogPoint* logger);

#endif  // __cplusplus

#ifdef __cplusplus
extern "C" {
#endif

// Flat interface for C callers. Given a null logger, each does nothing
// (getFilename above returns null). Each blocks and allocates as the method it
// calls; logpoint_log_data is the audio path's call.

// A new idle logger, unnamed: name it before logging. Null when it can't be
// allocated; a logger whose queue can't be allocated drops every block.
// Allocates; doesn't block.
JOV_EXPORT LogPoint* logpoint_init(void);
JOV_EXPORT void logpoint_set_filename(LogPoint* logger, const char* name);
JOV_EXPORT void logpoint_set_file_with_timestamp(LogPoint* logger, const char* prefix,
                                                 const char* suffix);
JOV_EXPORT void logpoint_set_wave_header_info(LogPoint* logger, unsigned int sampleRate,
                                              unsigned int channels);
JOV_EXPORT void logpoint_log_data(LogPoint* logger, const void* data, unsigned int length);
// Destroys the logger through its virtual destructor: blocks until the writer
// has written what is queued.
JOV_EXPORT void logpoint_close(LogPoint* logger);

#ifdef __cplusplus
}
#endif

#endif  // JOV_LOG_POINT_H
