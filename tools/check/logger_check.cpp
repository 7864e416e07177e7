#include "logger_check.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "common/builtin_paths.h"

namespace jovcheck {
namespace {

// The probe file's name in the folder; mkstemp replaces the X's.
constexpr char kProbeName[] = "/.jovaudio-check.XXXXXX";

std::string sizeText(uint64_t bytes) {
    const double mb = static_cast<double>(bytes) / 1e6;
    return mb >= 1000.0 ? format("%.1f GB", mb / 1000.0) : format("%.1f MB", mb);
}

// A file system that counts no inodes (f_files 0: vfat, btrfs and others)
// limits files by space alone.
std::string inodesText(const struct statvfs& space) {
    if (space.f_files == 0) return "no inode limit";
    return format("%llu of %llu inodes free", static_cast<unsigned long long>(space.f_favail),
                  static_cast<unsigned long long>(space.f_files));
}

// What the logger does first: creates a file there. 0 when it could (and the
// file is gone again), else the errno value; a file that can't be removed
// again is reported as a warning.
int createProbeFile(const std::string& folder, Report* report) {
    std::string path = folder + kProbeName;
    const int fd = mkostemp(&path[0], O_CLOEXEC);
    if (fd < 0) return errno;
    close(fd);
    if (unlink(path.c_str()) != 0) {
        report->add(
            Status::kWarn, "logger.folder", folder,
            "the file the check created there, " + path + ", can't be removed: " + strerror(errno));
    }
    return 0;
}

}  // namespace

void reportFolder(const std::string& folder, int createError, const struct statvfs* space,
                  int spaceError, Report* report) {
    const std::string figures =
        space == nullptr
            ? ""
            : " (" + sizeText(static_cast<uint64_t>(space->f_bavail) * space->f_frsize) +
                  " free, " + inodesText(*space) + ")";
    if (createError != 0) {
        report->add(
            Status::kFail, "logger.folder", folder,
            std::string("no file can be created there: ") + strerror(createError) + figures);
        return;
    }
    if (space == nullptr) {
        report->add(Status::kWarn, "logger.folder", folder,
                    std::string("writable; its free space can't be read: ") + strerror(spaceError));
        return;
    }
    const uint64_t freeBytes = static_cast<uint64_t>(space->f_bavail) * space->f_frsize;
    Result& r =
        freeBytes < kLowFreeBytes
            ? report->add(Status::kWarn, "logger.folder", folder,
                          "writable, but only " + sizeText(freeBytes) +
                              " free: less than a minute of 48 kHz stereo; " + inodesText(*space))
            : report->add(Status::kOk, "logger.folder", folder,
                          "writable, " + sizeText(freeBytes) + " free, " + inodesText(*space));
    r.figures.emplace_back("free_bytes", static_cast<double>(freeBytes));
    if (space->f_files != 0)
        r.figures.emplace_back("free_inodes", static_cast<double>(space->f_favail));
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
    // Permission is not room: a file system with space but no free inode, or
    // mounted read-only, takes no new file.
    const int createError = createProbeFile(folder, report);
    struct statvfs space;
    const bool haveSpace = statvfs(folder.c_str(), &space) == 0;
    const int spaceError = haveSpace ? 0 : errno;
    reportFolder(folder, createError, haveSpace ? &space : nullptr, spaceError, report);
}

}  // namespace jovcheck
