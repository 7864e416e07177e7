/*
 * Resumes blocks after short writes and lends the writer thread its array of block pointers. The
 * resume offset belongs to the front block alone. After a false return the next call must
 * therefore get that same block, which drainQueue ensures by leaving it queued.
 */
#include "logpoint/writer_state.h"

#include <errno.h>
#include <string.h>

#include <algorithm>
#include <new>

#include "common/jov_log.h"
#include "logpoint/logpoint_texts.h"

namespace jov {
namespace logpoint {

bool WriterState::writeRest(FILE* file, const LogPoint::Buffer& block, const char* name) {
    const size_t remaining = block.length - mFirstWritten;
    if (remaining > 0) {
        const size_t written = fwrite(block.data + mFirstWritten, 1, remaining, file);
        if (written < remaining) {
            // Saved before clearerr and the logging can change errno.
            const int error = errno;
            // With 600 of 1000 bytes written, the next call starts at 600 and asks for 400.
            mFirstWritten += static_cast<uint32_t>(written);
            clearerr(file);
            // One message per run of failures; the retries stay silent.
            if (!mWriteFailing) JOV_LOGE(kTag, kWriteFailed, name, strerror(error));
            mWriteFailing = true;
            return false;
        }
    }
    mWriteFailing = false;
    mFirstWritten = 0;
    return true;
}

LogPoint::Buffer** WriterState::passSlots(size_t wanted, size_t* granted) {
    if (wanted > mPassCapacity) {
        // Room for 4 and 5 wanted gives 8, so a slowly growing queue doesn't reallocate every
        // pass.
        const size_t capacity = std::max(wanted, 2 * mPassCapacity);
        LogPoint::Buffer** grown = new (std::nothrow) LogPoint::Buffer*[capacity];
        if (grown != nullptr) {
            // The old pointers are dropped, not copied: drainQueue refills the array after each
            // call.
            mPass.reset(grown);
            mPassCapacity = capacity;
        }
    }
    if (mPassCapacity == 0) {
        *granted = 1;
        return &mSingleSlot;
    }
    *granted = std::min(wanted, mPassCapacity);
    return mPass.get();
}

}  // namespace logpoint
}  // namespace jov
