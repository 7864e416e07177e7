#include "logger_check.h"

#include <errno.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>

#include "common/builtin_paths.h"

namespace jovcheck {
namespace {

std::string sizeText(uint64_t bytes) {
    const double mb = static_cast<double>(bytes) / 1e6;
    return mb >= 1000.0 ? format("%.1f GB", mb / 1000.0) : format("%.1f MB", mb);
}

}  // namespace

void reportFreeSpace(const std::string& folder, uint64_t freeBytes, Report* report) {
    Result& r = freeBytes < kLowFreeBytes
                    ? report->add(Status::kWarn, "logger.folder", folder,
                                  "writable, but only " + sizeText(freeBytes) +
                                      " free: less than a minute of 48 kHz stereo")
                    : report->add(Status::kOk, "logger.folder", folder,
                                  "writable, " + sizeText(freeBytes) + " free");
    r.figures.emplace_back("free_bytes", static_cast<double>(freeBytes));
}

void checkLogger(Report* report) {
    // Where the logger puts files named without a folder.
    const std::string folder = jov::builtinPath(jov::BuiltinPath::kDebugDir);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) {
        report->add(Status::kFail, "logger.folder", folder, strerror(errno));
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        report->add(Status::kFail, "logger.folder", folder, "exists, but is not a folder");
        return;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        report->add(Status::kFail, "logger.folder", folder,
                    std::string("not writable: ") + strerror(errno));
        return;
    }
    struct statvfs fs;
    if (statvfs(folder.c_str(), &fs) != 0) {
        report->add(Status::kWarn, "logger.folder", folder,
                    std::string("writable; its free space can't be read: ") + strerror(errno));
        return;
    }
    reportFreeSpace(folder, static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize, report);
}

}  // namespace jovcheck
