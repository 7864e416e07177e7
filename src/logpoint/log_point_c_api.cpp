// Flat interface for C callers: each function does nothing (or returns null)
// for a null logger.
#include <new>

#include "jov_log_point.h"

extern "C" {

LogPoint* logpoint_init(void) { return new (std::nothrow) LogPoint(); }

void logpoint_set_filename(LogPoint* logger, const char* name) {
    if (logger != nullptr) logger->setFile(name);
}

void logpoint_set_file_with_timestamp(LogPoint* logger, const char* prefix, const char* suffix) {
    if (logger != nullptr) logger->setFileWithTimestamp(prefix, suffix);
}

void logpoint_set_wave_header_info(LogPoint* logger, unsigned int sampleRate,
                                   unsigned int channels) {
    if (logger != nullptr) logger->setWaveHeaderInfo(sampleRate, channels);
}

void logpoint_log_data(LogPoint* logger, const void* data, unsigned int length) {
    if (logger != nullptr) logger->logData(data, length);
}

// The text is the caller's to read between naming calls, without the lock.
const char* getFilename(LogPoint* logger) JOV_NO_THREAD_SAFETY_ANALYSIS {
    return logger != nullptr ? logger->filename : nullptr;
}

// Deleting null does nothing, hence no test. A running writer is stopped and joined after a last
// drain, so this can block on file writes.
void logpoint_close(LogPoint* logger) { delete logger; }

}  // extern "C"
