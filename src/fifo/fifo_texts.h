// Log tag and message texts of the FIFO, each kept in one place. Every
// message goes out at error priority.
#ifndef JOV_FIFO_FIFO_TEXTS_H
#define JOV_FIFO_FIFO_TEXTS_H

namespace jov {
namespace fifo {

constexpr char kTag[] = "AudioFifo";

constexpr char kHistoryAllocFailed[] =
    "Failed to allocate memory for sample rate converter. Die.\n";
constexpr char kScratchAllocFailed[] = "Unable to allocate scratch buffer for upsampling";
// %u: the samples the push would have queued.
constexpr char kChunkAllocFailed[] = "Unable to allocate a chunk; dropping %u samples\n";
// %d: the sample count the caller gave.
constexpr char kBlockingPushTimedOut[] =
    "AudioFifo::blockingPush() timed out waiting for space; discarding %d samples\n";
constexpr char kWaitForSamplesTimedOut[] = "AudioFifo::waitForSamples() timed out\n";
constexpr char kBlockingReadTimedOut[] =
    "AudioFifo::blockingRead() timed out waiting for data; returning 0 samples\n";
// %u, %u: input and output rate in Hz.
constexpr char kUnsupportedRatio[] =
    "Unsupported sample rate conversion %u Hz -> %u Hz; converted pushes are dropped\n";

}  // namespace fifo
}  // namespace jov

#endif  // JOV_FIFO_FIFO_TEXTS_H
