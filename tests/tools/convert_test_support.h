// Helpers for the jovaudio-convert tests: running the built command, writing
// input files with libsndfile, reading the WAV files it writes byte by byte,
// and the reference conversion straight through AudioFifo.
#ifndef JOV_TESTS_TOOLS_CONVERT_TEST_SUPPORT_H
#define JOV_TESTS_TOOLS_CONVERT_TEST_SUPPORT_H

#include <stdint.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace jovtest {
class TempDir;
}  // namespace jovtest

namespace converttest {

using Samples = std::vector<short>;

struct CommandResult {
    int exitCode = -1;  // -1 when it didn't exit normally
    std::string out;
    std::string err;
};

// The built jovaudio-convert running with `args`, standard output and error
// captured. A non-zero fileSizeLimit (bytes) caps the files it may write, with
// SIGXFSZ ignored so that writes beyond the cap fail with EFBIG. With
// pipeInput its standard input is a pipe the test writes to. A non-empty
// workingDir is the folder it starts in.
class ConvertProcess {
public:
    ConvertProcess(const std::vector<std::string>& args, uint64_t fileSizeLimit, bool pipeInput,
                   const std::string& workingDir = std::string());
    // Kills the command if it still runs.
    ~ConvertProcess();
    ConvertProcess(const ConvertProcess&) = delete;
    ConvertProcess& operator=(const ConvertProcess&) = delete;

    bool writeInput(const std::string& bytes);
    void closeInput();
    void sendSignal(int signalNumber);
    // Closes the input and waits for the command to end.
    CommandResult wait();

private:
    std::unique_ptr<jovtest::TempDir> mCapture;
    pid_t mPid = -1;
    int mInput = -1;
};

// Runs the command to its end (see ConvertProcess).
CommandResult runConvert(const std::vector<std::string>& args, uint64_t fileSizeLimit = 0);

// True when a line of `err` is the command's own message (it starts with the
// command's name) and contains `text`.
bool hasMessageLine(const std::string& err, const std::string& text);

// Writes interleaved samples as an audio file of libsndfile's `format`
// (SF_FORMAT_WAV | SF_FORMAT_PCM_24, ...). For 24- and 32-bit encodings each
// sample goes to the top 16 bits with noise below, which reading back as
// 16-bit drops: the file reads back as exactly `samples`.
void writeAudioFile(const std::string& path, int format, unsigned int rate, unsigned int channels,
                    const Samples& samples);
// Writes float samples (full scale 1.0) in libsndfile's `format`, values
// beyond full scale included.
void writeAudioFileFloat(const std::string& path, int format, unsigned int rate,
                         unsigned int channels, const std::vector<float>& samples);
// A WAV file of SF_FORMAT_FLOAT or SF_FORMAT_DOUBLE samples.
void writeFloatWav(const std::string& path, int encoding, unsigned int rate, unsigned int channels,
                   const std::vector<float>& samples);

struct WavFile {
    bool valid = false;   // a 44-byte PCM header whose sizes match the file
    std::string problem;  // why not, when not valid
    unsigned int rate = 0;
    unsigned int channels = 0;
    Samples samples;
};

// Reads a WAV file as LogPoint writes it: the 44-byte canonical header, then
// the data. Checks every header field against the file's length.
WavFile readWav(const std::string& path);

// A busy test signal: tones and noise, channels different.
Samples makeSignal(unsigned int rate, unsigned int channels, unsigned int frames,
                   unsigned int seed);

// What an audio HAL gets from AudioFifo for `in`: the formats set, 10 ms blocks
// (rate / 100 frames) pushed one after another, each followed by a read of
// everything the FIFO then holds.
Samples convertThroughFifo(const Samples& in, unsigned int inRate, unsigned int inChannels,
                           unsigned int outRate, unsigned int outChannels);

// Names of the entries of a directory, "." and ".." left out, sorted.
std::vector<std::string> listDirectory(const std::string& path);

bool fileExists(const std::string& path);

}  // namespace converttest

#endif  // JOV_TESTS_TOOLS_CONVERT_TEST_SUPPORT_H
