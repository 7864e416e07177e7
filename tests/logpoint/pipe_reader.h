// A named pipe's reading end for the logger tests: reads on a thread of its
// own, from start() until every writer has closed the pipe; fill() can first
// fill the pipe to capacity, so that the logger's writer waits in its first
// write until start().
#ifndef JOV_TESTS_LOGPOINT_PIPE_READER_H
#define JOV_TESTS_LOGPOINT_PIPE_READER_H

#include <string>
#include <thread>

namespace jovtest {

class PipeReader {
public:
    explicit PipeReader(std::string path) : mPath(std::move(path)) {}
    ~PipeReader();
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    // Fills the pipe until a write would wait; returns the bytes written,
    // which are the first that start() reads.
    std::string fill();
    void start();
    // Everything read; call after the logger has closed.
    const std::string& finish();

private:
    // Opens the read end before the logger writes (the logger opens its file
    // read-write, which doesn't wait for a reader: bytes written to a FIFO
    // nobody has open are lost), and holds a write end of its own so that the
    // reader sees the end of the data only when finish() lets go of it.
    void openEnds();

    std::string mPath;
    int mRead = -1;
    int mHold = -1;
    std::thread mThread;
    std::string mData;
};

}  // namespace jovtest

#endif  // JOV_TESTS_LOGPOINT_PIPE_READER_H
