// Where the samples to convert come from: an audio file read by libsndfile,
// or the built-in test signal. Either way the samples come out as signed
// 16-bit PCM, interleaved when stereo.
#ifndef JOVAUDIO_CONVERT_AUDIO_SOURCE_H
#define JOVAUDIO_CONVERT_AUDIO_SOURCE_H

#include <stdint.h>

#include <memory>
#include <string>

namespace jovconvert {

class AudioSource {
public:
    virtual ~AudioSource() = default;

    virtual unsigned int rate() const = 0;
    virtual unsigned int channels() const = 0;
    // Frames in the whole source, or -1 when it can't tell.
    virtual int64_t frames() const = 0;
    // What it is, for the report: name and encoding.
    virtual std::string description() const = 0;

    // Reads up to `frames` frames into `out` (room for frames * channels()
    // samples); returns the frames read, 0 at the end, -1 on a read error
    // (error() says which).
    virtual int64_t read(short* out, int64_t frames) = 0;
    virtual std::string error() const = 0;
};

// Opens `path` for reading. On failure returns null and sets `error` to a
// message naming the file and the reason (missing, unreadable, not audio).
std::unique_ptr<AudioSource> openAudioFile(const std::string& path, std::string& error);

// The built-in test signal (test_signal.h).
std::unique_ptr<AudioSource> openTestSignal();

}  // namespace jovconvert

#endif  // JOVAUDIO_CONVERT_AUDIO_SOURCE_H
