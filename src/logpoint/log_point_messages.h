// The logger's log tag and message texts. Every "(%s)" receives strerror(errno).
// Macros rather than constants, so that the compiler checks each use against
// its format.
#ifndef JOV_LOGPOINT_LOG_POINT_MESSAGES_H
#define JOV_LOGPOINT_LOG_POINT_MESSAGES_H

#define LOGPOINT_TAG "AudioLogPoint"

#define LOGPOINT_MSG_SET_FILE_RUNNING "setFile() failed: logger already running"
#define LOGPOINT_MSG_SET_TIMESTAMP_RUNNING "setFileWithTimestamp() failed: logger already running"
#define LOGPOINT_MSG_SET_HEADER_RUNNING "setWaveHeaderInfo() failed: logger already running"
// directory, error
#define LOGPOINT_MSG_MKDIR_FAILED "Couldn't create %s (%s)"
// file name, error
#define LOGPOINT_MSG_OPEN_FAILED "Cannot open file %s for logging (%s)"
#define LOGPOINT_MSG_SEEK_END_FAILED "error finding end of file (%s)"
// file name, error
#define LOGPOINT_MSG_WRITE_FAILED "Error writing to %s (%s)"
#define LOGPOINT_MSG_HEADER_SEEK_END_FAILED "error finding end of file in writeWaveHeader() (%s)"
#define LOGPOINT_MSG_HEADER_SEEK_START_FAILED \
    "error finding beginning of file in writeWaveHeader() (%s)"
#define LOGPOINT_MSG_HEADER_WRITE_FAILED "error writing wave header (%s)"

#endif  // JOV_LOGPOINT_LOG_POINT_MESSAGES_H
