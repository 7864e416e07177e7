// The audio data logger's default folder: whether it exists, whether the
// logger can create a file there (one is created and removed again), and the
// free space, in bytes and in inodes.
#ifndef JOV_TOOLS_CHECK_LOGGER_CHECK_H
#define JOV_TOOLS_CHECK_LOGGER_CHECK_H

#include <sys/statvfs.h>

#include <cstdint>
#include <string>

#include "report.h"

namespace jovcheck {

// Below this the folder holds less than a minute of 48 kHz stereo.
constexpr uint64_t kLowFreeBytes = 48000ull * 2 * 2 * 60;

// logger.folder.
void checkLogger(Report* report);

// The result for a folder that exists and can be written (access), from what
// the check found: `createError`, the errno value of the file creation that
// failed there, or 0 when a file could be created and removed; `space`, its
// file system's figures (statvfs), null when they can't be read, with
// `spaceError` the errno value of that failure. Fail when no file can be
// created; warn below kLowFreeBytes free or without the figures; else ok.
void reportFolder(const std::string& folder, int createError, const struct statvfs* space,
                  int spaceError, Report* report);

}  // namespace jovcheck

#endif  // JOV_TOOLS_CHECK_LOGGER_CHECK_H
