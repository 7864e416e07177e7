// Naming the output file: the default directory, plain and timestamped names.
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include "common/builtin_paths.h"
#include "common/jov_log.h"
#include "common/scoped_lock.h"
#include "jov_log_point.h"
#include "logpoint/block_queue.h"
#include "logpoint/log_point_clock.h"
#include "logpoint/logpoint_texts.h"

namespace {

// Longest name `filename` holds; its last element is always the terminator.
constexpr size_t kMaxNameLength = 254;
constexpr mode_t kDefaultDirMode = 0755;

// Appends at most `limit` characters of `text` at `dst`, which has room for
// them and a terminator, and terminates.
void appendBounded(char* dst, const char* text, size_t limit) {
    // strnlen stops at `limit`, so a longer text is cut rather than overrunning `dst`.
    const size_t n = strnlen(text, limit);
    memcpy(dst, text, n);
    dst[n] = '\0';
}

// Writes the default directory and "/" into `out`, making the directory when
// it is missing.
void composeDefaultPath(char* out) {
    // Copied, not allocated: naming must not throw when memory is short.
    char dir[PATH_MAX];
    jov::copyBuiltinPath(jov::BuiltinPath::kDebugDir, dir, sizeof(dir));
    DIR* existing = opendir(dir);
    if (existing != nullptr) {
        closedir(existing);
    } else if (mkdir(dir, kDefaultDirMode) != 0) {
        JOV_LOGE(jov::logpoint::kTag, jov::logpoint::kMkdirFailed, dir, strerror(errno));
    }
    appendBounded(out, dir, kMaxNameLength);
    const size_t used = strlen(out);
    if (used < kMaxNameLength) appendBounded(out + used, "/", 1);
}

// Writes `name` into `out`, placed in the default directory unless it is
// absolute, and cut to kMaxNameLength characters.
void composeName(char* out, const char* name) {
    if (name[0] == '/') {
        appendBounded(out, name, kMaxNameLength);
    } else {
        composeDefaultPath(out);
        const size_t used = strlen(out);
        appendBounded(out + used, name, kMaxNameLength - used);
    }
    out[kMaxNameLength] = '\0';
}

}  // namespace

void LogPoint::applyName(const char* name, const char* refusal) {
    bool refused;
    uint32_t dropped = 0;
    {
        jov::ScopedLock lock(&queueLock);
        refused = running;
        if (!refused) {
            char composed[sizeof(filename)];
            composeName(composed, name);
            if (strcmp(composed, filename) != 0) {
                jov::logpoint::BlockQueue* blocks = queue();
                if (blocks != nullptr) blocks->nameChanged();
                memcpy(filename, composed, strlen(composed) + 1);
            }
            dropped = settingAcceptedLocked();
            // Named: the blocks' storage is reserved now, off the audio path.
            // Without it blocks are allocated one by one.
            jov::logpoint::BlockQueue* blocks = queue();
            if (blocks != nullptr) blocks->reserve();
        }
    }
    if (refused) JOV_LOGE(jov::logpoint::kTag, "%s", refusal);
    jov::logpoint::reportDroppedWhileHeld(dropped);
}

// The default path is what an empty relative name composes to.
void LogPoint::setDefaultPath() { applyName("", jov::logpoint::kSetDefaultPathRunning); }

void LogPoint::setFile(const char* name) {
    if (name == nullptr) {
        JOV_LOGE(jov::logpoint::kTag, jov::logpoint::kSetFileNoName);
        return;
    }
    applyName(name, jov::logpoint::kSetFileRunning);
}

void LogPoint::setFileWithTimestamp(const char* prefix, const char* suffix) {
    if (prefix == nullptr || suffix == nullptr) {
        JOV_LOGE(jov::logpoint::kTag, jov::logpoint::kSetTimestampNoPart);
        return;
    }
    bool refused;
    {
        jov::ScopedLock lock(&queueLock);
        refused = running;
    }
    if (refused) {
        JOV_LOGE(jov::logpoint::kTag, jov::logpoint::kSetTimestampRunning);
        return;
    }
    const time_t now = jov::logPointNow();
    struct tm local;
    memset(&local, 0, sizeof(local));
    tzset();
    localtime_r(&now, &local);
    char name[kMaxNameLength + 1];
    snprintf(name, sizeof(name), "%s%02d%02d%02d%02d%02d%s", prefix, local.tm_mon + 1,
             local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, suffix);
    // A writer started meanwhile makes setFile refuse, with its own message.
    setFile(name);
}
