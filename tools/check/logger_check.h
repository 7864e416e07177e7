// The audio data logger's default folder: whether it exists, whether the
// logger can write there, and the free space.
#ifndef JOV_TOOLS_CHECK_LOGGER_CHECK_H
#define JOV_TOOLS_CHECK_LOGGER_CHECK_H

#include <cstdint>
#include <string>

#include "report.h"

namespace jovcheck {

// Below this the folder holds less than a minute of 48 kHz stereo.
constexpr uint64_t kLowFreeBytes = 48000ull * 2 * 2 * 60;

// logger.folder.
void checkLogger(Report* report);

// The result for a writable folder with `freeBytes` free: ok, or warn below
// kLowFreeBytes.
void reportFreeSpace(const std::string& folder, uint64_t freeBytes, Report* report);

}  // namespace jovcheck

#endif  // JOV_TOOLS_CHECK_LOGGER_CHECK_H
