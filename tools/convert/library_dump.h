// The library's state dump (jov_dump.h) as jovaudio-convert --dump prints it:
// taken at the end of the job while the FIFO and the logger still live, kept
// in a temporary file, and printed after the report.
#ifndef JOVAUDIO_CONVERT_LIBRARY_DUMP_H
#define JOVAUDIO_CONVERT_LIBRARY_DUMP_H

#include <stdio.h>

#include <string>

namespace jovconvert {

class LibraryDump {
public:
    LibraryDump() = default;
    ~LibraryDump();
    LibraryDump(const LibraryDump&) = delete;
    LibraryDump& operator=(const LibraryDump&) = delete;

    // Takes the dump now, replacing one taken before; false with `error` set
    // when it couldn't be stored.
    bool take(std::string& error);
    // Writes the dump taken to `out`; false with `error` set when that failed.
    bool print(FILE* out, std::string& error);

private:
    FILE* mStore = nullptr;
};

}  // namespace jovconvert

#endif  // JOVAUDIO_CONVERT_LIBRARY_DUMP_H
