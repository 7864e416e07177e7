// The logger's log tag and message texts, each used as it stands. Every "(%s)"
// receives strerror() of the error at hand.
#ifndef JOV_LOGPOINT_LOGPOINT_TEXTS_H
#define JOV_LOGPOINT_LOGPOINT_TEXTS_H

namespace jov {
namespace logpoint {

constexpr char kTag[] = "AudioLogPoint";

constexpr char kSetFileRunning[] = "setFile() failed: logger already running";
constexpr char kSetTimestampRunning[] = "setFileWithTimestamp() failed: logger already running";
constexpr char kSetHeaderRunning[] = "setWaveHeaderInfo() failed: logger already running";
constexpr char kSetDefaultPathRunning[] = "setDefaultPath() failed: logger already running";
constexpr char kSetFileNoName[] = "setFile() failed: no name";
constexpr char kSetTimestampNoPart[] = "setFileWithTimestamp() failed: no prefix or suffix";
// %u: the length given.
constexpr char kLogDataNoData[] = "logData() failed: no data for %u bytes";
// %s, %s: the directory, the error.
constexpr char kMkdirFailed[] = "Couldn't create %s (%s)";
// %s, %s: the file name, the error.
constexpr char kOpenFailed[] = "Cannot open file %s for logging (%s)";
// %s: the error.
constexpr char kSeekEndFailed[] = "error finding end of file (%s)";
// %s, %s: the file name, the error.
constexpr char kWriteFailed[] = "Error writing to %s (%s)";
// %s: the error.
constexpr char kHeaderSeekEndFailed[] = "error finding end of file in writeWaveHeader() (%s)";
// %s: the error.
constexpr char kHeaderSeekStartFailed[] =
    "error finding beginning of file in writeWaveHeader() (%s)";
// %s: the error.
constexpr char kHeaderWriteFailed[] = "error writing wave header (%s)";
// %u: the blocks logged, and dropped, since the file couldn't be opened.
constexpr char kDroppedWhileUnopened[] = "Blocks dropped while the file couldn't be opened: %u";
// %zu: the queue's bound in bytes.
constexpr char kQueueFull[] = "Queue full (%zu bytes): dropping new blocks";
constexpr char kNoMemory[] = "Out of memory: dropping new blocks";
// %s: the error.
constexpr char kWriterStartFailed[] = "Cannot start the writer thread (%s)";

}  // namespace logpoint
}  // namespace jov

#endif  // JOV_LOGPOINT_LOGPOINT_TEXTS_H
