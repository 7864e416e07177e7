/*
 * Turns a dump into text by giving it a temporary file's descriptor and reading the file back; the
 * result stays -1 if no file can be made.
 */
#include "dump/dump_capture.h"

#include <stdio.h>
#include <unistd.h>

namespace jovtest {

Captured captureDump(const std::function<int(int fd)>& dump) {
    Captured captured = {-1, ""};
    FILE* file = tmpfile();
    if (file == nullptr) return captured;
    const int fd = fileno(file);
    captured.result = dump(fd);
    // Writing left the offset at the end, so reading needs a rewind first.
    if (lseek(fd, 0, SEEK_SET) == 0) {
        char chunk[4096];
        ssize_t n;
        while ((n = read(fd, chunk, sizeof(chunk))) > 0) {
            captured.text.append(chunk, static_cast<size_t>(n));
        }
    }
    fclose(file);
    return captured;
}

std::string fieldLine(const std::string& name, const std::string& value) {
    return "  " + name + ": " + value + "\n";
}

}  // namespace jovtest
