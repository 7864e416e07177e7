/*
 * Runs the converter command as a child process and supplies what its tests compare it with.
 * ConvertProcess starts the child with standard output and error going to files in a folder of its
 * own; wait() reaps the child and only then reads them, so nobody has to drain the output while it
 * runs. Input files are written through libsndfile from generated samples, the resulting WAV is
 * parsed by hand, and convertThroughFifo() gives the samples expected in it.
 */
#include "tools/convert_test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>

#include "jov_audio_fifo.h"
#include "support/temp_dir.h"

namespace converttest {
namespace {

// The casts through unsigned char matter where char is signed: a byte of 0x80 or more would
// otherwise extend its sign over the higher bytes. The bytes 44 AC 00 00 give 0xAC44, 44100. The
// caller makes sure that at + 3 lies within the string.
uint32_t le32(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

uint16_t le16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Returns null after recording a test failure, so callers check before they write. The caller
// closes the handle with sf_close().
SNDFILE* openForWriting(const std::string& path, int format, unsigned int rate,
                        unsigned int channels) {
    SF_INFO info = {};
    info.samplerate = static_cast<int>(rate);
    info.channels = static_cast<int>(channels);
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    return file;
}

}  // namespace

// Set-up that fails in the child shows as exit code 126 and a failed exec as 127, since the child
// has no way to record a test failure in the parent.
ConvertProcess::ConvertProcess(const std::vector<std::string>& args, uint64_t fileSizeLimit,
                               bool pipeInput, const std::string& workingDir)
    : mCapture(new jovtest::TempDir) {
    const std::string outPath = mCapture->file("stdout");
    const std::string errPath = mCapture->file("stderr");
    // The command, after the emulator and its options in a cross build.
    static const char* const kCommand[] = {JOV_CONVERT_COMMAND};
    // Built before the fork, because allocating memory isn't async-signal-safe. argv points into
    // these strings, so argvStore must not change once the pointers are taken.
    std::vector<std::string> argvStore(std::begin(kCommand), std::end(kCommand));
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argvStore) argv.push_back(&arg[0]);
    argv.push_back(nullptr);

    // Close-on-exec keeps the child from carrying the pipe's write end into the command, which
    // would then never see the end of its own input. The copy dup2 puts on standard input doesn't
    // inherit the flag.
    int input[2] = {-1, -1};
    if (pipeInput && pipe2(input, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return;
    }
    mPid = fork();
    if (mPid < 0) {
        ADD_FAILURE() << "fork failed";
        return;
    }
    if (mPid == 0) {
        // Only async-signal-safe calls between fork and exec.
        const int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (outFd < 0 || errFd < 0 || dup2(outFd, STDOUT_FILENO) < 0 ||
            dup2(errFd, STDERR_FILENO) < 0 || (pipeInput && dup2(input[0], STDIN_FILENO) < 0))
            _exit(126);
        // From here on relative names in the arguments are taken from workingDir.
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(126);
        if (fileSizeLimit != 0) {
            // The capture files are open already; the cap applies to what the
            // command writes from here on, its output included.
            // (rlim_t is 32 bits on 32-bit ARM; the caps tests use are small.)
            const rlim_t cap = static_cast<rlim_t>(fileSizeLimit);
            struct rlimit limit = {cap, cap};
            // An ignored signal stays ignored across exec, so a write past the cap fails with
            // EFBIG and the command can report it; by default SIGXFSZ would kill it.
            signal(SIGXFSZ, SIG_IGN);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pipeInput) {
        // With the parent's read end gone, a write after the child has ended can't block on a full
        // pipe.
        close(input[0]);
        mInput = input[1];
    }
}

// Covers a test that leaves early, for instance on a failed ASSERT. SIGKILL can't be caught, so
// the wait that follows doesn't depend on the command's cooperation. After an earlier wait() mPid
// is -1 and nothing is killed.
ConvertProcess::~ConvertProcess() {
    if (mPid > 0) {
        kill(mPid, SIGKILL);
        wait();
    }
    closeInput();
}

// A pipe may take only part of the bytes, hence the loop; it blocks while the pipe is full.
// Without an open pipe, only an empty string counts as written.
bool ConvertProcess::writeInput(const std::string& bytes) {
    size_t done = 0;
    while (mInput >= 0 && done < bytes.size()) {
        const ssize_t n = write(mInput, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return done == bytes.size();
}

void ConvertProcess::closeInput() {
    if (mInput >= 0) close(mInput);
    mInput = -1;
}

void ConvertProcess::sendSignal(int signalNumber) {
    // The guard matters: after wait() mPid is -1, and kill(-1) would signal every process the user
    // may signal.
    if (mPid > 0) kill(mPid, signalNumber);
}

CommandResult ConvertProcess::wait() {
    CommandResult result;
    if (mPid <= 0) return result;
    // The command may be reading until the end of its input; with the pipe still open, both sides
    // would wait for each other.
    closeInput();
    int status = 0;
    // A signal handled in the test process can interrupt waitpid, so it is tried again.
    while (waitpid(mPid, &status, 0) < 0) {
    }
    mPid = -1;
    // An end by a signal gives -1, which no exit status can equal.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = jovtest::readFile(mCapture->file("stdout"));
    result.err = jovtest::readFile(mCapture->file("stderr"));
    return result;
}

CommandResult runConvert(const std::vector<std::string>& args, uint64_t fileSizeLimit) {
    return ConvertProcess(args, fileSizeLimit, false).wait();
}

// Prefix and text must be on the same line, the prefix at its start. A last line without a newline
// counts too.
bool hasMessageLine(const std::string& err, const std::string& text) {
    static const std::string kPrefix = "jovaudio-convert: ";
    size_t start = 0;
    while (start < err.size()) {
        size_t end = err.find('\n', start);
        if (end == std::string::npos) end = err.size();
        const std::string line = err.substr(start, end - start);
        if (line.rfind(kPrefix, 0) == 0 && line.find(text) != std::string::npos) return true;
        start = end + 1;
    }
    return false;
}

void writeAudioFile(const std::string& path, int format, unsigned int rate, unsigned int channels,
                    const Samples& samples) {
    SNDFILE* file = openForWriting(path, format, rate, channels);
    if (file == nullptr) return;
    const int subtype = format & SF_FORMAT_SUBMASK;
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / channels);
    // Random bits go just below the 16-bit sample, so rounding differs from dropping them: sample
    // 1 with low 255 becomes 0x0001FF00, which rounds to 2 but truncates to 1. The lowest byte
    // stays zero, so 24 bits hold the value whole.
    if (subtype == SF_FORMAT_PCM_24 || subtype == SF_FORMAT_PCM_32) {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> low(0, 255);
        std::vector<int> wide(samples.size());
        for (size_t i = 0; i < samples.size(); ++i)
            wide[i] = static_cast<int>(static_cast<unsigned int>(samples[i]) << 16 |
                                       static_cast<unsigned int>(low(rng)) << 8);
        EXPECT_EQ(sf_writef_int(file, wide.data(), frames), frames);
    } else {
        EXPECT_EQ(sf_writef_short(file, samples.data(), frames), frames);
    }
    EXPECT_EQ(sf_close(file), 0);
}

void writeFloatWav(const std::string& path, int encoding, unsigned int rate, unsigned int channels,
                   const std::vector<float>& samples) {
    writeAudioFileFloat(path, SF_FORMAT_WAV | encoding, rate, channels, samples);
}

void writeAudioFileFloat(const std::string& path, int format, unsigned int rate,
                         unsigned int channels, const std::vector<float>& samples) {
    SNDFILE* file = openForWriting(path, format, rate, channels);
    if (file == nullptr) return;
    // Written as they are: values beyond full scale must reach the file.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_FALSE);
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / channels);
    EXPECT_EQ(sf_writef_float(file, samples.data(), frames), frames);
    EXPECT_EQ(sf_close(file), 0);
}

// Accepts just the 44-byte header with "data" at offset 36; extra chunks are refused. Check valid
// first: a late refusal can leave rate and channels filled in.
WavFile readWav(const std::string& path) {
    WavFile wav;
    const std::string bytes = jovtest::readFile(path);
    const auto problem = [&wav](const std::string& text) {
        wav.problem = text;
        return wav;
    };
    if (bytes.size() < 44) return problem("shorter than a WAV header");
    if (bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0 ||
        bytes.compare(12, 4, "fmt ") != 0 || bytes.compare(36, 4, "data") != 0)
        return problem("not a canonical WAV header");
    const uint32_t dataSize = le32(bytes, 40);
    // The RIFF size leaves out its own first 8 bytes: 1000 mono samples make 2000 data bytes, a
    // file of 2044 and a RIFF size of 2036.
    if (le32(bytes, 4) != bytes.size() - 8) return problem("RIFF size doesn't match the file");
    if (dataSize != bytes.size() - 44) return problem("data size doesn't match the file");
    if (le32(bytes, 16) != 16 || le16(bytes, 20) != 1 || le16(bytes, 34) != 16)
        return problem("not 16-bit PCM");
    wav.channels = le16(bytes, 22);
    wav.rate = le32(bytes, 24);
    if (le32(bytes, 28) != wav.rate * wav.channels * 2 || le16(bytes, 32) != wav.channels * 2)
        return problem("byte rate or block alignment wrong");
    wav.samples.resize(dataSize / 2);
    for (size_t i = 0; i < wav.samples.size(); ++i)
        wav.samples[i] = static_cast<short>(le16(bytes, 44 + 2 * i));
    wav.valid = true;
    return wav;
}

// The peaks add up to 14000 + 7000 + 2000 = 23000, within 16 bits. Channels differ in their lower
// tone, 440 Hz then 690 Hz, and in noise, so mixed-up channels show. The tone at 0.3 of the rate,
// 14400 Hz at 48000, lies above what a 16000 Hz output can carry.
Samples makeSignal(unsigned int rate, unsigned int channels, unsigned int frames,
                   unsigned int seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-2000, 2000);
    Samples s(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        for (unsigned int c = 0; c < channels; ++c) {
            const double v = 14000 * std::sin(2 * M_PI * (440.0 + 250.0 * c) * t) +
                             7000 * std::sin(2 * M_PI * 0.3 * rate * t) + noise(rng);
            s[i * channels + c] = static_cast<short>(std::lround(v));
        }
    }
    return s;
}

Samples convertThroughFifo(const Samples& in, unsigned int inRate, unsigned int inChannels,
                           unsigned int outRate, unsigned int outChannels) {
    AudioFifo fifo;
    fifo.setInputFormat(inRate, inChannels);
    fifo.setOutputFormat(outRate, outChannels);
    // Counted in samples of all channels: 48000 Hz stereo gives 480 * 2 = 960. The minimum of one
    // frame keeps the loop advancing at rates below 100.
    const size_t block = static_cast<size_t>(std::max(1u, inRate / 100)) * inChannels;
    Samples out;
    Samples pushed;
    Samples read;
    for (size_t at = 0; at < in.size(); at += block) {
        const size_t n = std::min(block, in.size() - at);
        pushed.assign(in.begin() + at, in.begin() + at + n);  // folding writes over it
        fifo.push(pushed.data(), static_cast<unsigned int>(n));
        // Emptied after each push, so the FIFO never has to hold more than one block's output.
        read.resize(fifo.size());
        const unsigned int got = fifo.read(read.data(), static_cast<unsigned int>(read.size()));
        out.insert(out.end(), read.begin(), read.begin() + got);
    }
    EXPECT_EQ(fifo.size(), 0u);
    return out;
}

// Sorted, as readdir promises no order and tests compare whole lists. A folder that can't be
// opened looks the same as an empty one.
std::vector<std::string> listDirectory(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return names;
    while (const struct dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool fileExists(const std::string& path) {
    struct stat status;
    // lstat doesn't follow links, so a dangling symbolic link counts as existing.
    return lstat(path.c_str(), &status) == 0;
}

}  // namespace converttest
