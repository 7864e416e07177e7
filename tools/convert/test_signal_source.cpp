// The built-in test signal as a source.
#include <string.h>

#include <algorithm>

#include "audio_source.h"
#include "test_signal.h"

namespace jovconvert {
namespace {

// Builds the whole signal once at construction and serves it from memory in frame order, so a read
// only copies and advances a cursor. Positions and lengths are in frames and are multiplied by the
// channel count to index the interleaved samples. Nothing rewinds the cursor, so a second pass
// needs a new object.
class TestSignalSource : public AudioSource {
public:
    TestSignalSource() : mSamples(makeTestSignal()) {}

    unsigned int rate() const override { return TestSignal::kRate; }
    unsigned int channels() const override { return TestSignal::kChannels; }
    int64_t frames() const override { return TestSignal::kFrames; }
    std::string description() const override {
        return std::string(testSignalDescription()) + ", 16-bit PCM";
    }

    int64_t read(short* out, int64_t frames) override {
        const int64_t left = TestSignal::kFrames - mNextFrame;
        // With 400 frames left, a request for 1000 copies 400; later calls return 0.
        const int64_t n = std::min(frames, left);
        memcpy(out, mSamples.data() + mNextFrame * TestSignal::kChannels,
               static_cast<size_t>(n) * TestSignal::kChannels * sizeof(short));
        mNextFrame += n;
        return n;
    }
    std::string error() const override { return ""; }

private:
    std::vector<short> mSamples;
    int64_t mNextFrame = 0;
};

}  // namespace

std::unique_ptr<AudioSource> openTestSignal() {
    return std::unique_ptr<AudioSource>(new TestSignalSource());
}

}  // namespace jovconvert
