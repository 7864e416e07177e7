// State dumps for a bug report: each call writes a short, human-readable block
// of one part of the library's state to a file descriptor, as an audio HAL's
// dump(fd) does for the platform's dumpsys. A block is a heading, then
// indented "name: value" lines: what the part holds and does now, and counters
// of what it has done since it was made (or since the library was loaded, for
// the process-wide parts).
//
// A dump never blocks an audio thread and never waits for one: it takes a
// part's lock only if it is free at once, and otherwise says the state was
// busy and shows the counters alone. The text is composed first and then
// written with write(2), continued after short writes and interruptions; a
// dump allocates its text and may wait on the descriptor, so it belongs on
// the thread that serves dumpsys, never on an audio thread.
//
// Each returns 0, or the negated errno of the write that failed (the rest of
// the dump is then not written). The object-taking calls, given a null
// object, write nothing and return 0. The counting itself, on the audio
// path, is one relaxed atomic addition per event: no lock, no allocation.
#ifndef JOV_DUMP_H
#define JOV_DUMP_H

#include "jov_audio_fifo.h"
#include "jov_export.h"
#include "jov_log_point.h"

#ifdef __cplusplus
extern "C" {
#endif

// One FIFO: its formats, what it holds, its high-water mark and its counters
// (pushes, reads, samples in and out, blocking pushes, reads and waits that
// timed out, pushes dropped for a refused rate pair). The FIFO must be alive.
JOV_EXPORT int audiofifo_dump(AudioFifo* fifo, int fd);
// Every live FIFO, one block each, after a line with their number.
JOV_EXPORT int audiofifo_dump_all(int fd);

// One logger: its file name and header values, whether a writer runs or
// writers are held after a failed open, what is queued, and its counters
// (blocks and bytes queued and written, blocks dropped at the queue's bound
// and for want of a file, failed opens, write errors). The logger must be
// alive.
JOV_EXPORT int logpoint_dump(LogPoint* logger, int fd);
// Every live logger, one block each, after a line with their number.
JOV_EXPORT int logpoint_dump_all(int fd);

// The loudspeaker safety: gain path, use case, volume step, speaker and
// earpiece, the ramp (active, step, attenuation), the proximity sensor and its
// listener, and the counters (ramps started, completed, cancelled, sensor
// reports). Makes no helper: before the first use it says so.
JOV_EXPORT int jsh_dump(int fd);

// The DSP daemon client: connected or not, the receive thread, the deferred
// request, and the counters (connects, disconnects, drops by the daemon,
// reconnects, requests sent and failed by status).
JOV_EXPORT int adspd_dump(int fd);

// The echo reference: mixer, loopback streams and their configuration, the
// daemon connection as the echo control sees it, and the counters (enables,
// disables, failures).
JOV_EXPORT int echo_control_dump(int fd);

// All of the above: every FIFO, every logger, the speaker safety, the daemon
// client and the echo reference.
JOV_EXPORT int jovaudioutils_dump(int fd);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // JOV_DUMP_H
