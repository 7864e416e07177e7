// Log tag and message texts of the FIFO, each kept in one place. Every
// message goes out at error priority.
#ifndef JOV_FIFO_FIFO_LOG_H
#define JOV_FIFO_FIFO_LOG_H

namespace jov {
namespace fifolog {

constexpr const char kTag[] = "AudioFifo";

constexpr const char kHistoryAllocFailed[] =
    "Failed to allocate memory for sample rate converter. Die.\n";
constexpr const char kScratchAllocFailed[] = "Unable to allocate scratch buffer for upsampling";
// %d: the sample count the caller gave.
constexpr const char kBlockingPushTimedOut[] =
    "AudioFifo::blockingPush() timed out waiting for space; discarding %d samples\n";
constexpr const char kWaitForSamplesTimedOut[] = "AudioFifo::waitForSamples() timed out\n";
constexpr const char kBlockingReadTimedOut[] =
    "AudioFifo::blockingRead() timed out waiting for data; returning 0 samples\n";
// %u, %u: input and output rate in Hz.
constexpr const char kUnsupportedRatio[] =
    "Unsupported sample rate conversion %u Hz -> %u Hz; converted pushes are dropped\n";

}  // namespace fifolog
}  // namespace jov

#endif  // JOV_FIFO_FIFO_LOG_H
