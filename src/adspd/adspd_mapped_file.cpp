#include "adspd/adspd_mapped_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "adspd/adspd_wire.h"

namespace jov {

MappedFile::~MappedFile() {
    if (mData != nullptr) munmap(mData, mSize);
    if (mFd >= 0) close(mFd);
}

int MappedFile::open(const char* path) {
    struct stat status;
    if (stat(path, &status) != 0) return -errno;
    if (status.st_size > static_cast<off_t>(kAdspdMaxPayload)) return -EFBIG;
    const size_t size = static_cast<size_t>(status.st_size);

    mFd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (mFd < 0) return -errno;
    // A size of 0 fails here.
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED, mFd, 0);
    if (mapped == MAP_FAILED) return -errno;
    mData = mapped;
    mSize = size;
    return 0;
}

}  // namespace jov
