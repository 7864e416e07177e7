// Naming the output file: the default directory, plain and timestamped names.
#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <string>

#include "common/builtin_paths.h"
#include "common/jov_log.h"
#include "common/scoped_lock.h"
#include "jov_log_point.h"
#include "logpoint/log_point_clock.h"
#include "logpoint/logpoint_texts.h"

namespace {

// Longest name `filename` holds; its last element is always the terminator.
constexpr size_t kMaxNameLength = 254;
constexpr mode_t kDefaultDirMode = 0755;

// Appends at most `limit` characters of `text` at `dst`, which has room for
// them and a terminator, and terminates.
void appendBounded(char* dst, const char* text, size_t limit) {
    const size_t n = strnlen(text, limit);
    memcpy(dst, text, n);
    dst[n] = '\0';
}

}  // namespace

void LogPoint::setDefaultPath() JOV_NO_THREAD_SAFETY_ANALYSIS {
    const std::string dir = jov::builtinPath(jov::BuiltinPath::kDebugDir);
    DIR* existing = opendir(dir.c_str());
    if (existing != nullptr) {
        closedir(existing);
    } else if (mkdir(dir.c_str(), kDefaultDirMode) != 0) {
        JOV_LOGE(jov::logpoint::kTag, jov::logpoint::kMkdirFailed, dir.c_str(), strerror(errno));
    }
    appendBounded(filename, dir.c_str(), kMaxNameLength);
    const size_t used = strlen(filename);
    if (used < kMaxNameLength) appendBounded(filename + used, "/", 1);
}

void LogPoint::composeFileNameLocked(const char* name) {
    if (name[0] == '/') {
        appendBounded(filename, name, kMaxNameLength);
    } else {
        setDefaultPath();
        const size_t used = strlen(filename);
        appendBounded(filename + used, name, kMaxNameLength - used);
    }
    filename[kMaxNameLength] = '\0';
}

void LogPoint::setFile(const char* name) {
    bool refused;
    {
        jov::ScopedLock lock(&queueLock);
        refused = running;
        if (!refused) composeFileNameLocked(name);
    }
    if (refused) JOV_LOGE(jov::logpoint::kTag, jov::logpoint::kSetFileRunning);
}

void LogPoint::setFileWithTimestamp(const char* prefix, const char* suffix) {
    bool refused;
    {
        jov::ScopedLock lock(&queueLock);
        refused = running;
        if (!refused) {
            const time_t now = jov::logPointNow();
            struct tm local;
            memset(&local, 0, sizeof(local));
            tzset();
            localtime_r(&now, &local);
            char name[kMaxNameLength + 1];
            snprintf(name, sizeof(name), "%s%02d%02d%02d%02d%02d%s", prefix, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, suffix);
            composeFileNameLocked(name);
        }
    }
    if (refused) JOV_LOGE(jov::logpoint::kTag, jov::logpoint::kSetTimestampRunning);
}
