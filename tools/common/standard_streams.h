// The tools' standard streams. A report or converted data that can't be
// written is an error: a tool that prints to a full disk (/dev/full), a
// closed descriptor or a pipe whose reader has gone must say so on standard
// error and end with a failure status, never exit 0 with its output lost.
#ifndef JOV_TOOLS_COMMON_STANDARD_STREAMS_H
#define JOV_TOOLS_COMMON_STANDARD_STREAMS_H

namespace jovtools {

// Run first in main. A standard descriptor (0, 1 or 2) that is closed is taken
// by /dev/null opened the other way round (standard output read-only), so that
// writing or reading it still fails as on a closed one, and so that no file the
// tool opens later gets its number and receives the report or the error
// messages instead.
void holdClosedStandardStreams();

// Flushes and closes standard output. False when anything written to it was
// lost (a write, the flush or the close failed): then "PROGRAM: cannot write
// WHAT to standard output: REASON" goes to standard error.
bool closeStandardOutput(const char* program, const char* what);

}  // namespace jovtools

#endif  // JOV_TOOLS_COMMON_STANDARD_STREAMS_H
