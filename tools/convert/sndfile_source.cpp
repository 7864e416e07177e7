// An audio file read through libsndfile.
//
// Integer encodings are read as 16-bit by libsndfile itself. Encodings whose
// samples are floating point are not: libsndfile rounds float and double
// values unscaled (full scale 1.0 becomes 1) unless told to scale, and then it
// scales the file's own peak to full scale; and it converts decoded Vorbis,
// Opus and MPEG samples without clipping, so that a codec's overshoot beyond
// full scale wraps round to the opposite sign. All of these are read as floats
// here (full scale 1.0) and converted with clipping.
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <sndfile.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio_source.h"
#include "wav_data_chunk.h"

namespace jovconvert {
namespace {

constexpr float kFloatFullScale = 32767.0f;

bool isFloatEncoding(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
        case SF_FORMAT_VORBIS:
        case SF_FORMAT_OPUS:
        case SF_FORMAT_MPEG_LAYER_I:
        case SF_FORMAT_MPEG_LAYER_II:
        case SF_FORMAT_MPEG_LAYER_III:
            return true;
        default:
            return false;
    }
}

short floatToSample(float value) {
    const float scaled = value * kFloatFullScale;
    if (isnan(scaled)) return 0;
    if (scaled <= -32768.0f) return -32768;
    if (scaled >= 32767.0f) return 32767;
    return static_cast<short>(lrintf(scaled));
}

// Encodings whose frames all take the same bytes: the WAV header's block
// alignment is the size of one frame.
bool isFixedFrameEncoding(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW:
            return true;
        default:
            return false;
    }
}

bool isWavFamily(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64:
            return true;
        default:
            return false;
    }
}

// A WAV file whose data chunk claims more than the file holds was cut short
// (an interrupted copy, say). libsndfile reads a regular one as if what is
// there were all of it, while through a pipe it takes the header's length, so
// that the conversion ends with "the input ended after ...". A regular file
// gets the same: `promisedFrames` is set to the header's frame count. For
// block-coded samples, whose frame count the header does not give, the file
// is refused (false, `error` set). libsndfile gives other formats' declared
// lengths only in its log text; they are not checked.
bool checkDeclaredLength(int fd, const struct stat& status, const SF_INFO& info,
                         const std::string& path, int64_t& promisedFrames, std::string& error) {
    promisedFrames = -1;
    if (!S_ISREG(status.st_mode) || !isWavFamily(info.format)) return true;
    const uint64_t fileSize = static_cast<uint64_t>(status.st_size);
    WavDataChunk chunk;
    if (!readWavDataChunk(fd, fileSize, chunk) || chunk.placeholderSize) return true;
    const uint64_t present = fileSize > chunk.offset ? fileSize - chunk.offset : 0;
    if (chunk.declaredBytes <= present) return true;
    if (isFixedFrameEncoding(info.format) && chunk.blockAlign > 0) {
        const uint64_t promised = chunk.declaredBytes / chunk.blockAlign;
        if (promised > static_cast<uint64_t>(info.frames) && promised <= INT64_MAX)
            promisedFrames = static_cast<int64_t>(promised);
        return true;
    }
    error = path + ": cut short: its header promises " + std::to_string(chunk.declaredBytes) +
            " bytes of samples, the file holds " + std::to_string(present);
    return false;
}

// Block-coded samples (IMA and MS ADPCM, GSM) come in blocks of a fixed number
// of frames, and the last block is filled up with padding, which libsndfile
// decodes as audio: its frame count is the blocks' (16160 for a file of 16000
// frames in blocks of 505). The fact chunk declares the frames the file
// really holds; the frames after them are cut. A declared count that isn't
// within the last block (a writer's placeholder such as 0) is no padding's
// end and is not believed. -1 when nothing is to be cut.
int64_t framesWithoutPadding(int fd, const struct stat& status, const SF_INFO& info) {
    if (!S_ISREG(status.st_mode) || !isWavFamily(info.format) || isFixedFrameEncoding(info.format))
        return -1;
    WavDataChunk chunk;
    if (!readWavDataChunk(fd, static_cast<uint64_t>(status.st_size), chunk) ||
        chunk.declaredFrames < 0 || chunk.blockAlign == 0 || info.frames <= 0)
        return -1;
    const uint64_t blocks = (chunk.declaredBytes + chunk.blockAlign - 1) / chunk.blockAlign;
    if (blocks == 0 || chunk.declaredFrames >= info.frames) return -1;
    const int64_t framesPerBlock = info.frames / static_cast<int64_t>(blocks);
    return info.frames - chunk.declaredFrames < framesPerBlock ? chunk.declaredFrames : -1;
}

std::string formatName(int format) {
    SF_FORMAT_INFO info;
    memset(&info, 0, sizeof(info));
    info.format = format;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof(info)) != 0 || info.name == nullptr)
        return "unknown";
    return info.name;
}

class SndfileSource : public AudioSource {
public:
    SndfileSource(int fd, SNDFILE* file, const SF_INFO& info, int64_t promisedFrames,
                  int64_t audioFrames, const std::string& path)
        : mFd(fd),
          mFile(file),
          mInfo(info),
          mPromisedFrames(promisedFrames),
          mAudioFrames(audioFrames),
          mPath(path) {}
    ~SndfileSource() override {
        sf_close(mFile);
        close(mFd);
    }
    SndfileSource(const SndfileSource&) = delete;
    SndfileSource& operator=(const SndfileSource&) = delete;

    unsigned int rate() const override { return static_cast<unsigned int>(mInfo.samplerate); }
    unsigned int channels() const override { return static_cast<unsigned int>(mInfo.channels); }
    int64_t frames() const override {
        if (mPromisedFrames >= 0) return mPromisedFrames;
        if (mAudioFrames >= 0) return mAudioFrames;
        return mInfo.frames >= 0 && mInfo.frames != SF_COUNT_MAX ? mInfo.frames : -1;
    }
    std::string description() const override {
        const int subtype = mInfo.format & SF_FORMAT_SUBMASK;
        std::string text = mPath + ", " + formatName(mInfo.format & SF_FORMAT_TYPEMASK) + ", " +
                           formatName(subtype);
        if (subtype != SF_FORMAT_PCM_16) text += " (converted to 16-bit)";
        return text;
    }

    int64_t read(short* out, int64_t frames) override {
        if (mAudioFrames >= 0) frames = std::min(frames, mAudioFrames - mFramesRead);
        if (frames <= 0) return 0;
        sf_count_t got;
        if (isFloatEncoding(mInfo.format)) {
            mFloats.resize(static_cast<size_t>(frames) * channels());
            got = sf_readf_float(mFile, mFloats.data(), frames);
            for (size_t i = 0; got > 0 && i < static_cast<size_t>(got) * channels(); ++i)
                out[i] = floatToSample(mFloats[i]);
        } else {
            got = sf_readf_short(mFile, out, frames);
        }
        if (got < frames && sf_error(mFile) != SF_ERR_NO_ERROR) return -1;
        if (got > 0) mFramesRead += got;
        return got;
    }
    std::string error() const override { return mPath + ": " + sf_strerror(mFile); }

private:
    int mFd;  // owned here, not by libsndfile
    SNDFILE* mFile;
    SF_INFO mInfo;
    int64_t mPromisedFrames;  // the header's frame count of a file cut short, else -1
    int64_t mAudioFrames;     // the frames before the last block's padding, else -1
    int64_t mFramesRead = 0;
    std::string mPath;
    std::vector<float> mFloats;  // one read's floating-point samples
};

}  // namespace

std::unique_ptr<AudioSource> openAudioFile(const std::string& path, std::string& error) {
    // Opened here rather than by libsndfile, so that a missing or unreadable
    // file is reported with the system's reason and not as "unknown format".
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + strerror(errno);
        return nullptr;
    }
    struct stat status;
    if (fstat(fd, &status) != 0) {
        error = path + ": " + strerror(errno);
        close(fd);
        return nullptr;
    }
    if (S_ISDIR(status.st_mode)) {
        close(fd);
        error = path + ": " + strerror(EISDIR);
        return nullptr;
    }
    SF_INFO info;
    memset(&info, 0, sizeof(info));
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (file == nullptr) {
        error = path + ": not an audio file libsndfile can read (" + sf_strerror(nullptr) + ")";
        close(fd);
        return nullptr;
    }
    int64_t promisedFrames;
    if (!checkDeclaredLength(fd, status, info, path, promisedFrames, error)) {
        sf_close(file);
        close(fd);
        return nullptr;
    }
    // Whatever else converts floating point to integers inside libsndfile
    // clips rather than wraps.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const int64_t audioFrames = framesWithoutPadding(fd, status, info);
    return std::unique_ptr<AudioSource>(
        new SndfileSource(fd, file, info, promisedFrames, audioFrames, path));
}

}  // namespace jovconvert
