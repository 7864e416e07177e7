// The converted samples' destination: a 16-bit PCM WAV file written by the
// library's LogPoint. LogPoint writes into a temporary file beside the output,
// which is checked and renamed into place only once the logger has closed it
// complete; on any failure the temporary is removed, so that no half-written
// file is ever left under the output's name.
#ifndef JOVAUDIO_CONVERT_WAV_OUTPUT_H
#define JOVAUDIO_CONVERT_WAV_OUTPUT_H

#include <stdint.h>

#include <string>

class LogPoint;

namespace jovconvert {

class WavOutput {
public:
    WavOutput() = default;
    // Without a successful commit, closes the logger and removes the temporary.
    ~WavOutput();
    WavOutput(const WavOutput&) = delete;
    WavOutput& operator=(const WavOutput&) = delete;

    // The largest amount of sample data the output takes: LogPoint's header
    // holds the file length as a signed 32-bit number.
    static uint64_t maxDataBytes();

    // Creates the temporary file in the output's directory and a logger for it.
    // False, with `error` set, when the output can't be written there.
    bool open(const std::string& path, unsigned int rate, unsigned int channels,
              std::string& error);

    // Queues samples with the logger; false (with error() set) once the output
    // would exceed maxDataBytes().
    bool write(const short* samples, unsigned int count);

    // Closes the logger, checks that the file holds the header and every byte
    // logged, and renames it to the output's name. False, with `error` set and
    // the temporary removed, otherwise.
    bool commit(std::string& error);

    uint64_t dataBytes() const { return mDataBytes; }
    const std::string& error() const { return mError; }

private:
    bool fail(const std::string& reason, std::string& error);
    void discard();

    std::string mPath;
    std::string mTempPath;
    int mFd = -1;  // the temporary, kept open to check it is the file LogPoint wrote
    LogPoint* mLogger = nullptr;
    unsigned int mRate = 0;
    unsigned int mChannels = 0;
    uint64_t mDataBytes = 0;
    std::string mError;
};

}  // namespace jovconvert

#endif  // JOVAUDIO_CONVERT_WAV_OUTPUT_H
