/*
 * Builds a dump as one growing string and hands it to a descriptor. Headings and fields format
 * through one shared helper, and counter and busy lines are fields themselves, so they get the
 * same indent and line end. A flush empties the string whether it succeeds or fails.
 */
#include "common/dump_writer.h"

#include <errno.h>
#include <inttypes.h>
#include <stdarg.h>
#include <stdio.h>
#include <unistd.h>

namespace jov {
namespace {

constexpr char kIndent[] = "  ";

__attribute__((format(printf, 2, 0))) void appendV(std::string& text, const char* format,
                                                   va_list args) {
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    char small[128];
    const int length = vsnprintf(small, sizeof(small), format, args);
    if (length < 0) {
        va_end(again);
        return;
    }
    // The returned length leaves out the terminator: 127 characters fit the 128 bytes, 128 take
    // the second pass.
    if (static_cast<size_t>(length) < sizeof(small)) {
        text.append(small, static_cast<size_t>(length));
    } else {
        const size_t at = text.size();
        // The extra byte takes the terminator vsnprintf writes; the second resize cuts it off.
        text.resize(at + static_cast<size_t>(length) + 1);
        vsnprintf(&text[at], static_cast<size_t>(length) + 1, format, again);
        text.resize(at + static_cast<size_t>(length));
    }
    va_end(again);
}

}  // namespace

void DumpWriter::heading(const char* format, ...) {
    va_list args;
    va_start(args, format);
    appendV(mText, format, args);
    va_end(args);
    mText += ":\n";
}

void DumpWriter::field(const char* name, const char* format, ...) {
    mText += kIndent;
    mText += name;
    mText += ": ";
    va_list args;
    va_start(args, format);
    appendV(mText, format, args);
    va_end(args);
    mText += '\n';
}

void DumpWriter::field(const char* name, uint64_t value) { field(name, "%" PRIu64, value); }

void DumpWriter::busy(const char* what) { field("state", "busy (%s held), not read", what); }

int DumpWriter::flushTo(int fd) {
    const char* data = mText.data();
    size_t left = mText.size();
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        if (written > 0) {
            data += written;
            left -= static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        const int error = written < 0 ? errno : EIO;
        // The unsent rest is dropped too, so a later flush can't send it.
        mText.clear();
        return -error;
    }
    mText.clear();
    return 0;
}

}  // namespace jov
