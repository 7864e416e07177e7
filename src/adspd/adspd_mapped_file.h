// A model file mapped read-only, so that it goes to the socket without a
// copy. Internal.
#ifndef JOV_ADSPD_MAPPED_FILE_H
#define JOV_ADSPD_MAPPED_FILE_H

#include <stddef.h>
#include <stdint.h>

namespace jov {

class MappedFile {
public:
    MappedFile() = default;
    // Unmaps and closes.
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps the whole file at `path`: 0, -EFBIG (-27) when it is larger than
    // one payload (65535 bytes), or the negated system error of stat, open or
    // mmap (an empty file can't be mapped: -EINVAL (-22) on Linux). The
    // descriptor is close-on-exec, so no program the process starts holds it.
    int open(const char* path);

    const uint8_t* data() const { return static_cast<const uint8_t*>(mData); }
    size_t size() const { return mSize; }
    int fd() const { return mFd; }

private:
    int mFd = -1;
    void* mData = nullptr;
    size_t mSize = 0;
};

}  // namespace jov

#endif  // JOV_ADSPD_MAPPED_FILE_H
