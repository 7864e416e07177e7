// AudioFifo: carries signed 16-bit PCM from producer threads to consumer
// threads and converts its format on the way.
//
// Each side has a format: a sample rate in Hz and a channel count (1 mono,
// 2 interleaved stereo); both sides start at 8000 Hz mono. A push folds stereo
// to mono when the output is mono and, when the rates differ, converts the rate
// with the engine of jov_rate_convert.h; the result is queued as one chunk. A
// read takes the oldest samples and widens them to stereo when the input is
// mono and the output stereo. Every count here is a count of 16-bit samples,
// never of bytes or frames.
//
// Any number of threads may push and read concurrently. One mutex guards the
// whole object and is held across a push, its conversion included. The
// blocking variants wait on condition variables; a single wait gives up after
// one second without a wake-up, and the operation then logs and gives up.
//
// Blocking, allocation and the real-time path. Each entry below says:
// - "Locks": takes the FIFO's mutex, so it waits while another thread holds
//   it. Every holder runs a bounded amount of work and never sleeps with it
//   held: one push (its rate conversion included, about the cost of
//   rate_convert on the block), one read, a size or a clear, a format change.
// - "Waits": may in addition sleep on a condition variable, up to one second
//   per wait (on the monotonic clock). Each wake-up that finds the condition
//   unmet starts a new second, so the whole call has no upper bound while
//   other threads keep waking it.
// - "Allocates" / "frees": calls the ordinary allocator (which has locks of its
//   own). Allocation never throws: what can't get memory is dropped, and a
//   converter buffer that can't be had is logged.
// - System calls: push, read, size and signalThreads make none of their own:
//   they take the mutex once (a futex wait only while another thread holds
//   it) and push and read each signal a condition variable (a futex wake only
//   when a thread waits on it: push wakes a reader, read a pusher). A refused
//   rate pair, a time-out and a failed allocation are logged (the platform
//   log: a write).
// For the real-time audio threads: size and signalThreads neither wait nor
// allocate. push, read, audiofifo_push and audiofifo_read never wait, and once
// warmed up they neither allocate nor free: the FIFO keeps the chunks reads
// have drained (at most 8, holding at most 32768 samples of room in all) and
// a push refills one of them, so in a steady pattern (a block pushed, a block
// read; two pushed, one double read) the queue's storage is only moved
// around. Each entry below says when they do allocate or free. Those are the
// calls for a thread that must not stall. The blocking variants, the format
// setters, clear, construction and destruction are not; clear, a format
// change and destruction are where an idle FIFO gives its memory back.
//
// C callers use the audiofifo_* functions, which do nothing (returning 0) when
// given a null handle.
#ifndef JOV_AUDIO_FIFO_H
#define JOV_AUDIO_FIFO_H

#include <pthread.h>
#include <time.h>

#include "jov_export.h"
#include "jov_rate_convert.h"
#include "jov_thread_annotations.h"

#ifdef __cplusplus

#include <utils/Vector.h>

class JOV_EXPORT AudioFifo {
public:
    // An empty FIFO, 8000 Hz mono on both sides. The converter is not set up
    // until a format changes. Doesn't lock or allocate.
    AudioFifo();
    // Frees everything queued and the converter's buffers; no other thread may
    // use or wait in the FIFO. Briefly takes two process-wide locks: the
    // FIFOs' refusal log's and their counters' (which a dump in progress
    // holds while it copies the FIFO's state).
    ~AudioFifo();
    AudioFifo(const AudioFifo&) = delete;
    AudioFifo& operator=(const AudioFifo&) = delete;

    // Changing either value of a side discards everything queued and sets the
    // converter up again; setting the values already in force changes nothing.
    // Locks. A change frees the queue, its kept chunks and the converter's
    // buffers, allocates the converter's 7168-byte history buffer and briefly
    // takes the refusal log's lock.
    void setInputFormat(unsigned int rate, unsigned int channels);
    void setOutputFormat(unsigned int rate, unsigned int channels);

    // Queues `count` samples in the input format. A null pointer is ignored.
    // With stereo input and mono output the folded samples are written over the
    // caller's buffer. The char* and void* forms take the pointer as 16-bit
    // samples (2-byte aligned); their count is still a count of samples.
    // Locks; never waits. Allocates only when no kept chunk has room for the
    // push: then one kept chunk is given more room (an allocation, and its old
    // room freed) or a new chunk is made (two allocations, and the queue's
    // array grows when more chunks are queued than ever before). A chunk so
    // made or grown gets room for the most a push of that length can yield in
    // any phase of the converter's frames, so later pushes of the length fit
    // it. When converting it also allocates a larger scratch buffer (freeing
    // the old) for a push longer than any before, and the history buffer
    // after a clear. A push whose memory can't be had is dropped and
    // logged. A push of a rate pair the converter can't take briefly takes
    // the refusal log's lock.
    void push(short* samples, unsigned int count);
    void push(char* samples, unsigned int count);
    void push(void* samples, unsigned int count);

    // As push, but first waits while more than the high-water mark is queued
    // (until empty while the mark is 0). After one second without a wake-up it
    // logs and drops the samples. Locks, waits (for space) and allocates as
    // push does.
    void blockingPush(short* samples, unsigned int count);
    void blockingPush(char* samples, unsigned int count);
    void blockingPush(void* samples, unsigned int count);

    // Output samples available. Locks; no waiting, no allocation; walks the
    // queue, one step per queued chunk.
    unsigned int size();

    // Copies up to `count` output samples, oldest first, into `out` (room for
    // `count` samples) and returns the number written. With mono input and
    // stereo output an odd count returns at most count - 1. Locks; never
    // waits. The chunks it empties are kept for later pushes; only when that
    // leaves more than the FIFO keeps (after a backlog, or a chunk larger than
    // it keeps) does it free the surplus, and the queue's array may then
    // shrink its storage (an allocation; when that can't be had the surplus
    // stays kept).
    unsigned int read(short* out, unsigned int count);
    unsigned int read(char* out, unsigned int count);
    unsigned int read(void* out, unsigned int count);

    // As read once `count` samples are available; 0 (taking nothing) when a
    // wait passes one second without a wake-up. Raises the high-water mark.
    // Locks and waits (for data); allocates and frees as read does.
    unsigned int blockingRead(short* out, unsigned int count);
    unsigned int blockingRead(char* out, unsigned int count);
    unsigned int blockingRead(void* out, unsigned int count);

    // Waits until `count` samples are available, or logs and returns after one
    // second without a wake-up. Raises the high-water mark. Locks and waits;
    // no allocation.
    void waitForSamples(unsigned int count);

    // Discards everything queued and frees the chunks (the kept ones too),
    // the queue's array and the converter's buffers; the next push that
    // converts rates sets the converter up afresh. Locks and frees; never
    // allocates.
    void clear();

    // Wakes one waiter for space and one waiter for data; each tests its
    // condition again and, if still unmet, waits with a new deadline. Locks;
    // no waiting, no allocation.
    void signalThreads();

    // Steps of the operations above. Those that touch the FIFO's state run
    // with `lock` held, as the operations above hold it; none of them locks or
    // waits itself.

    // Allocates the history buffer when absent and (re)starts the converter.
    // Logs and leaves the converter unset when the allocation fails.
    void srcInit() JOV_REQUIRES(lock);
    // Folds interleaved stereo in place: count becomes count / 2 (an odd last
    // sample is ignored), sample i = L / 2 + R / 2. Touches only `samples`.
    void stereo2mono(short* samples, unsigned int& count);
    // Widens in place: the first count / 2 samples become count samples, each
    // doubled. count is rounded down to an even number. Touches only `samples`.
    void mono2stereo(short* samples, unsigned int& count);
    // Convert count samples to the output rate; count becomes the number of
    // converted samples (0 when the samples had to be dropped). The engine
    // writes into the scratch buffer, never over input it has yet to read.
    // downsample copies its result back over `samples`, at most the count it
    // was given (output beyond that stays pending in the converter, and input
    // the converter had no room to take is dropped); upsample leaves `samples`
    // pointing at the scratch buffer and gives the engine room for everything.
    // Both may allocate the scratch buffer (and the history buffer after a
    // clear).
    void downsample(short* samples, unsigned int& count) JOV_REQUIRES(lock);
    void upsample(short*& samples, unsigned int& count) JOV_REQUIRES(lock);
    // count * (outputRate / inputRate + 1), integer division; 0 while the input
    // rate is 0.
    unsigned int getInputScratchSampleSize(unsigned int count) const JOV_REQUIRES(lock);
    // The push body; the caller holds `lock`. Allocates as push does.
    void pushInternal(short* samples, unsigned int count) JOV_REQUIRES(lock);
    // Sets the deadline of the next wait, one second from now on the monotonic
    // clock (CLOCK_MONOTONIC, the clock the waits use), and returns a pointer
    // to it. Reads the clock only.
    struct timespec* getWaitAbortTime() JOV_REQUIRES(lock);

private:
    friend class AudioFifoTestPeer;
    friend struct AudioFifoDumpView;

    JOV_INTERNAL unsigned int sizeLocked() const JOV_REQUIRES(lock);
    JOV_INTERNAL unsigned int readLocked(short* out, unsigned int count) JOV_REQUIRES(lock);
    JOV_INTERNAL void raiseHighWaterMarkLocked(unsigned int count) JOV_REQUIRES(lock);
    // Wait while the FIFO holds more than the high-water mark, or less than
    // `count`; false when a wait timed out.
    JOV_INTERNAL bool awaitSpaceLocked() JOV_REQUIRES(lock);
    JOV_INTERNAL bool awaitSamplesLocked(unsigned int count) JOV_REQUIRES(lock);
    // One timed wait on `cond`; true when woken, false on time-out or error.
    JOV_INTERNAL bool waitLocked(pthread_cond_t* cond) JOV_REQUIRES(lock);
    JOV_INTERNAL void clearLocked() JOV_REQUIRES(lock);
    // `rate` and `channels` are one side's fields.
    JOV_INTERNAL void changeFormatLocked(unsigned int& rate, unsigned int& channels,
                                         unsigned int newRate, unsigned int newChannels)
        JOV_REQUIRES(lock);
    // The rate conversion of a push: into the scratch buffer, with room for
    // everything the engine yields; samples then points at the scratch buffer.
    JOV_INTERNAL void convertRate(short*& samples, unsigned int& count) JOV_REQUIRES(lock);
    // As convertRate, but yielding at most `maxOutput` samples.
    JOV_INTERNAL void convertRateWithin(short*& samples, unsigned int& count,
                                        unsigned int maxOutput) JOV_REQUIRES(lock);
    JOV_INTERNAL bool reserveScratch(unsigned long long samples) JOV_REQUIRES(lock);

    unsigned int inputRate JOV_GUARDED_BY(lock);
    unsigned int inputChannels JOV_GUARDED_BY(lock);
    unsigned int outputRate JOV_GUARDED_BY(lock);
    unsigned int outputChannels JOV_GUARDED_BY(lock);
    unsigned int scratchCapacity JOV_GUARDED_BY(lock);  // samples, as last allocated
    unsigned int highWaterMark JOV_GUARDED_BY(lock);    // largest count waited for; only grows
    short* srcBuffer JOV_GUARDED_BY(lock);              // converter work buffer, or null
    short* scratchBuffer JOV_GUARDED_BY(lock);          // converter output, or null
    rate_convert_state srcState JOV_GUARDED_BY(lock);
    rate_convert_config srcConfig JOV_GUARDED_BY(lock);
    rate_convert_io srcIo JOV_GUARDED_BY(lock);
    struct timespec waitAbortTime JOV_GUARDED_BY(lock);
    jov_mutex_t lock;
    pthread_cond_t spaceCond;  // room may have appeared
    pthread_cond_t dataCond;   // samples may have arrived
    // The chunks still holding samples, oldest first, then the drained ones
    // kept for pushes to refill. Each chunk holds one push's stored samples
    // newest first, so a read takes from its end and no queued sample ever
    // moves.
    android::Vector<android::Vector<short>*> chunks JOV_GUARDED_BY(lock);
};

extern "C" {
#else
typedef struct AudioFifo AudioFifo;
#endif  // __cplusplus

// The C functions lock, wait and allocate as the methods they call (see
// above): push, read, size and clear as their namesakes, blocking_read as
// blockingRead, the format setters as setInputFormat and setOutputFormat.

// A new FIFO as the constructor makes it, or null when out of memory.
// Allocates the object; doesn't lock.
JOV_EXPORT AudioFifo* audiofifo_init(void);
JOV_EXPORT void audiofifo_set_input_format(AudioFifo* fifo, unsigned int rate,
                                           unsigned int channels);
JOV_EXPORT void audiofifo_set_output_format(AudioFifo* fifo, unsigned int rate,
                                            unsigned int channels);
JOV_EXPORT void audiofifo_push(AudioFifo* fifo, void* samples, unsigned int count);
// Samples written to buffer.
JOV_EXPORT unsigned int audiofifo_read(AudioFifo* fifo, void* buffer, unsigned int count);
// Samples written to buffer; 0 after a time-out.
JOV_EXPORT unsigned int audiofifo_blocking_read(AudioFifo* fifo, void* buffer, unsigned int count);
// Output samples available.
JOV_EXPORT unsigned int audiofifo_size(AudioFifo* fifo);
JOV_EXPORT void audiofifo_clear(AudioFifo* fifo);
// Clears and destroys the FIFO; no other thread may use or wait in it. Locks
// (to clear) and frees.
JOV_EXPORT void audiofifo_close(AudioFifo* fifo);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // JOV_AUDIO_FIFO_H
