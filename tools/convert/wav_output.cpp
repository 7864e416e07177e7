#include "wav_output.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "jov_log_point.h"

namespace jovconvert {
namespace {

constexpr unsigned int kHeaderBytes = 44;
// LogPoint keeps at most this many characters of a file name and silently
// cuts longer ones, which would send the data to another file.
constexpr size_t kMaxLoggerName = 254;
constexpr char kTempSuffix[] = ".part";
constexpr int kTempSuffixLength = sizeof(kTempSuffix) - 1;

uint32_t readLe32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t readLe16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Best effort: makes the rename itself durable.
void syncDirectory(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

uint64_t WavOutput::maxDataBytes() { return static_cast<uint64_t>(INT32_MAX) - kHeaderBytes; }

WavOutput::~WavOutput() { discard(); }

bool WavOutput::fail(const std::string& reason, std::string& error) {
    discard();
    error = "cannot write " + mPath + ": " + reason;
    return false;
}

void WavOutput::discard() {
    if (mLogger != nullptr) {
        logpoint_close(mLogger);
        mLogger = nullptr;
    }
    if (mFd >= 0) {
        close(mFd);
        mFd = -1;
    }
    if (!mTempPath.empty()) {
        unlink(mTempPath.c_str());
        mTempPath.clear();
    }
}

bool WavOutput::open(const std::string& path, unsigned int rate, unsigned int channels,
                     std::string& error) {
    mPath = path;
    mRate = rate;
    mChannels = channels;
    mDataBytes = 0;
    struct stat status;
    if (path.back() == '/' || (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)))
        return fail(strerror(EISDIR), error);
    // The finished file is renamed into place: that would replace a device
    // node, a pipe or a socket with a regular file, and a symbolic link with
    // the file instead of writing through it. A link is followed to its
    // target; any other existing file that isn't regular is refused.
    if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            return fail("not a regular file", error);
        std::string target = path;
        char* resolved = realpath(path.c_str(), nullptr);
        if (resolved != nullptr) {
            target = resolved;
            free(resolved);
        } else {
            // A link to a file not there yet: the file goes where it points.
            char link[4096];
            const ssize_t n = readlink(path.c_str(), link, sizeof(link) - 1);
            if (n <= 0) return fail(strerror(errno), error);
            link[n] = '\0';
            target = link[0] == '/' ? std::string(link) : directoryOf(path) + "/" + link;
        }
        mPath = target;
    } else if (lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        return fail("not a regular file", error);
    }
    const std::string& out = mPath;

    const std::string dir = directoryOf(out);
    char* resolved = realpath(dir.c_str(), nullptr);
    if (resolved == nullptr) return fail(dir + ": " + strerror(errno), error);
    std::string absoluteDir = resolved;
    free(resolved);
    if (absoluteDir != "/") absoluteDir += "/";

    // A hidden name ending in .part marks the file as unfinished; when the
    // output's own name makes it too long for the logger, a fixed one is used.
    std::string temp = absoluteDir + "." + baseNameOf(out) + ".XXXXXX" + kTempSuffix;
    if (temp.size() > kMaxLoggerName) temp = absoluteDir + ".jovaudio-convert.XXXXXX" + kTempSuffix;
    if (temp.size() > kMaxLoggerName) {
        return fail("its directory's full path is too long for the logger (file names of at most " +
                        std::to_string(kMaxLoggerName) + " characters)",
                    error);
    }
    const int fd = mkostemps(&temp[0], kTempSuffixLength, O_CLOEXEC);
    if (fd < 0) return fail(strerror(errno), error);
    mFd = fd;
    mTempPath = temp;
    // mkstemp makes the file private; the finished output keeps the mode of
    // the file it replaces, or gets the usual one.
    struct stat previous;
    if (stat(out.c_str(), &previous) == 0) {
        fchmod(mFd, previous.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(mFd, 0666 & ~mask);
    }

    mLogger = logpoint_init();
    if (mLogger == nullptr) return fail("out of memory for the logger", error);
    logpoint_set_filename(mLogger, mTempPath.c_str());
    logpoint_set_wave_header_info(mLogger, rate, channels);
    if (mTempPath != getFilename(mLogger))
        return fail("the logger did not take the file name", error);
    return true;
}

bool WavOutput::write(const short* samples, unsigned int count) {
    const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(short);
    if (mDataBytes + bytes > maxDataBytes()) {
        mError = "the output would exceed " + std::to_string(maxDataBytes()) +
                 " bytes of samples, the most a WAV file from the logger holds";
        return false;
    }
    logpoint_log_data(mLogger, samples, static_cast<unsigned int>(bytes));
    mDataBytes += bytes;
    return true;
}

bool WavOutput::commit(std::string& error) {
    // The logger opens its file with the first block; an empty one makes it
    // write the header of an empty WAV file too.
    if (mDataBytes == 0) logpoint_log_data(mLogger, "", 0);
    // Closing waits for the writer thread: it writes what is queued, rewrites
    // the header with the final sizes and closes the file. LogPoint reports a
    // failed open or write only in its log, so the file itself is checked.
    logpoint_close(mLogger);
    mLogger = nullptr;

    const uint64_t expected = kHeaderBytes + mDataBytes;
    struct stat written;
    if (fstat(mFd, &written) != 0) return fail(strerror(errno), error);
    if (static_cast<uint64_t>(written.st_size) != expected) {
        return fail("the logger wrote " + std::to_string(written.st_size) + " of " +
                        std::to_string(expected) + " bytes (see its message above)",
                    error);
    }
    struct stat named;
    if (lstat(mTempPath.c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
        named.st_dev != written.st_dev || named.st_ino != written.st_ino) {
        return fail("the temporary file " + mTempPath + " was replaced while being written", error);
    }
    unsigned char header[kHeaderBytes];
    if (pread(mFd, header, sizeof(header), 0) != static_cast<ssize_t>(sizeof(header)) ||
        memcmp(header, "RIFF", 4) != 0 || memcmp(header + 8, "WAVE", 4) != 0 ||
        readLe16(header + 22) != mChannels || readLe32(header + 24) != mRate ||
        readLe32(header + 40) != mDataBytes) {
        return fail("the logger's WAV header does not match the data (see its message above)",
                    error);
    }
    if (fsync(mFd) != 0) return fail(strerror(errno), error);
    close(mFd);
    mFd = -1;
    if (rename(mTempPath.c_str(), mPath.c_str()) != 0) return fail(strerror(errno), error);
    mTempPath.clear();
    syncDirectory(directoryOf(mPath));
    return true;
}

}  // namespace jovconvert
