/*
 * Keeps the library's dump in an unnamed temporary file between take() and print(), so that it can
 * be captured while the FIFO lives and shown later.
 */
#include "library_dump.h"

#include <errno.h>
#include <string.h>

#include "jov_dump.h"

namespace jovconvert {

LibraryDump::~LibraryDump() {
    if (mStore != nullptr) fclose(mStore);
}

bool LibraryDump::take(std::string& error) {
    if (mStore != nullptr) fclose(mStore);
    // tmpfile() deletes its file on close, so closing is all the cleanup needed.
    mStore = tmpfile();
    if (mStore == nullptr) {
        error = std::string("cannot store the library's dump: ") + strerror(errno);
        return false;
    }
    const int result = jovaudioutils_dump(fileno(mStore));
    if (result != 0) {
        // The result is a negated errno value, so the sign is turned back for strerror().
        error = std::string("cannot store the library's dump: ") + strerror(-result);
        return false;
    }
    return true;
}

bool LibraryDump::print(FILE* out, std::string& error) {
    if (mStore == nullptr) return true;
    // The dump was written through the descriptor, which shares its file offset with the stream,
    // so reading has to go back to the start.
    rewind(mStore);
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), mStore)) > 0) {
        if (fwrite(chunk, 1, n, out) != n) break;
    }
    if (ferror(mStore) || ferror(out) || fflush(out) != 0) {
        error = std::string("cannot print the library's dump: ") + strerror(errno);
        return false;
    }
    return true;
}

}  // namespace jovconvert
