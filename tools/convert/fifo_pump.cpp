/*
 * Runs a source's samples through one AudioFifo in a single loop: read a block, push it, drain the
 * FIFO into the sink, report progress. The formats are set before the first push. Counts are added
 * to the caller's totals, which must therefore start from zero.
 */
#include "fifo_pump.h"

#include <memory>
#include <vector>

#include "jov_audio_fifo.h"

namespace jovconvert {
namespace {

constexpr unsigned int kBlocksPerSecond = 100;

// Lets the unique_ptr close the FIFO on each return path of the pump.
struct FifoCloser {
    void operator()(AudioFifo* fifo) const { audiofifo_close(fifo); }
};
using FifoHandle = std::unique_ptr<AudioFifo, FifoCloser>;

void setFormats(AudioFifo* fifo, unsigned int inRate, unsigned int inChannels, unsigned int outRate,
                unsigned int outChannels) {
    audiofifo_set_input_format(fifo, inRate, inChannels);
    audiofifo_set_output_format(fifo, outRate, outChannels);
}

}  // namespace

unsigned int framesPerBlock(unsigned int rate) {
    // 44100 Hz gives 441 frames and 11025 Hz gives 110. Below 100 Hz the division gives 0, and a
    // request for 0 frames would look like the end of the input.
    const unsigned int frames = rate / kBlocksPerSecond;
    return frames > 0 ? frames : 1;
}

bool pumpThroughFifo(AudioSource& source, unsigned int outRate, unsigned int outChannels,
                     const SampleSink& sink, const ProgressSink& progress,
                     const volatile sig_atomic_t* stop, PumpTotals& totals, std::string& error,
                     const EndSink& atEnd) {
    FifoHandle fifo(audiofifo_init());
    if (!fifo) {
        error = "out of memory for the FIFO";
        return false;
    }
    const unsigned int inChannels = source.channels();
    setFormats(fifo.get(), source.rate(), inChannels, outRate, outChannels);

    totals.blockFrames = framesPerBlock(source.rate());
    std::vector<short> block(static_cast<size_t>(totals.blockFrames) * inChannels);
    std::vector<short> out;
    for (;;) {
        // Checked once per block, so a stop takes effect after the block in hand.
        if (stop != nullptr && *stop != 0) {
            error = "interrupted";
            return false;
        }
        const int64_t frames = source.read(block.data(), totals.blockFrames);
        if (frames < 0) {
            error = source.error();
            return false;
        }
        if (frames == 0) break;
        // The FIFO counts samples, not frames: 480 stereo frames are 960 samples.
        const unsigned int samples = static_cast<unsigned int>(frames) * inChannels;
        // The FIFO may fold stereo over the pushed buffer; it is refilled anyway.
        audiofifo_push(fifo.get(), block.data(), samples);
        totals.framesIn += static_cast<uint64_t>(frames);
        totals.samplesIn += samples;
        ++totals.pushes;

        const unsigned int available = audiofifo_size(fifo.get());
        // Grows to the largest read so far and never shrinks, so later rounds seldom allocate.
        if (out.size() < available) out.resize(available);
        const unsigned int got = audiofifo_read(fifo.get(), out.data(), available);
        totals.samplesOut += got;
        // `error` stays empty here, which tells the caller to ask the sink for the reason.
        if (got > 0 && !sink(out.data(), got)) return false;
        progress(totals.framesIn);
    }
    // A stop that interrupted the last read may have looked like the input's end.
    if (stop != nullptr && *stop != 0) {
        error = "interrupted";
        return false;
    }
    totals.leftInFifo = audiofifo_size(fifo.get());
    // Must come before the return, which closes the FIFO; failed or stopped runs never get here.
    if (atEnd) atEnd();
    return true;
}

}  // namespace jovconvert
