/*
 * Drains a FIFO on a thread while holding a write end of its own, so the collected bytes are
 * complete only once finish() has released that end and joined the thread.
 */
#include "logpoint/pipe_reader.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace jovtest {

PipeReader::~PipeReader() {
    if (mHold >= 0) close(mHold);
    if (mThread.joinable()) mThread.join();
    if (mRead >= 0) close(mRead);
}

void PipeReader::openEnds() {
    if (mRead >= 0) return;
    // The read end comes first: a non-blocking open for writing fails with ENXIO while the FIFO
    // has no reader.
    mRead = open(mPath.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(mRead, 0);
    mHold = open(mPath.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(mHold, 0);
}

std::string PipeReader::fill() {
    openEnds();
    std::string written;
    const char chunk[256] = {};
    ssize_t n;
    while ((n = write(mHold, chunk, sizeof(chunk))) > 0) written.append(chunk, n);
    while ((n = write(mHold, chunk, 1)) > 0) written.append(chunk, n);
    EXPECT_EQ(errno, EAGAIN);
    return written;
}

void PipeReader::start() {
    openEnds();
    // Back to blocking reads; otherwise read() would return -1 on an empty pipe and end the loop
    // early.
    fcntl(mRead, F_SETFL, fcntl(mRead, F_GETFL) & ~O_NONBLOCK);
    mThread = std::thread([this] {
        char chunk[8192];
        ssize_t n;
        while ((n = read(mRead, chunk, sizeof(chunk))) > 0) mData.append(chunk, n);
    });
}

const std::string& PipeReader::finish() {
    close(mHold);
    mHold = -1;
    mThread.join();
    return mData;
}

}  // namespace jovtest
