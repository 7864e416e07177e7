// The FIFO on the audio path: push, read and size of 10 ms blocks at every
// pair of the common rates and every channel pair, in the HAL's lockstep
// pattern (one push, one read) and in bursts (two pushes, then two reads).
// Each call takes the FIFO's lock once and wakes a waiter (push: a reader;
// read: a pusher), and nothing else: no allocation, no free, no system call.
// The one allowance is the header's: a push that finds no kept chunk, the
// queue being deeper than ever (10 ms reads of 110 samples at 11025 Hz leave
// a quarter sample a block behind), makes one.
#include <string>
#include <vector>

#include "fifo/fifo_test_support.h"
#include "jov_audio_fifo.h"
#include "realtime/path_check.h"

namespace jovtest {
namespace {

constexpr unsigned int kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr Promise kPushOrRead{1, 1, 0, 0};
constexpr Promise kSize{1, 0, 0, 0};
// Ten seconds of blocks: the converter's frames meet the pushes in phases
// that repeat only over seconds, and a push that yields one sample more than
// any before comes late.
constexpr int kFifoProbedSteps = 1000;

struct Channels {
    unsigned int in;
    unsigned int out;
};
constexpr Channels kChannelPairs[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};

enum class Pattern { kLockstep, kBurst };

std::string formatName(const char* call, unsigned int inRate, unsigned int outRate,
                       Channels channels, Pattern pattern) {
    return std::string(call) + " " + std::to_string(inRate) + "/" + std::to_string(channels.in) +
           " -> " + std::to_string(outRate) + "/" + std::to_string(channels.out) +
           (pattern == Pattern::kLockstep ? ", lockstep" : ", burst");
}

using FifoPath = RealTimeTest;

void checkPattern(CallProbe& probe, Verdicts& verdicts, unsigned int inRate, unsigned int outRate,
                  Channels channels, Pattern pattern) {
    AudioFifo* fifo = audiofifo_init();
    ASSERT_NE(fifo, nullptr);
    audiofifo_set_input_format(fifo, inRate, channels.in);
    audiofifo_set_output_format(fifo, outRate, channels.out);
    const unsigned int pushCount = inRate / 100 * channels.in;
    const unsigned int readCount = outRate / 100 * channels.out;
    std::vector<short> block(pushCount);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<short>(i * 37);
    std::vector<short> out(readCount);

    PathCheck push(probe, formatName("audiofifo_push", inRate, outRate, channels, pattern),
                   kPushOrRead);
    PathCheck read(probe, formatName("audiofifo_read", inRate, outRate, channels, pattern),
                   kPushOrRead);
    PathCheck size(probe, formatName("audiofifo_size", inRate, outRate, channels, pattern), kSize);
    // A cushion of two blocks, as a HAL starts its reader behind its writer,
    // so that every read finds a whole block despite the converter's frames.
    audiofifo_push(fifo, block.data(), pushCount);
    audiofifo_push(fifo, block.data(), pushCount);
    const int pushesPerStep = pattern == Pattern::kLockstep ? 1 : 2;
    // A push that finds no kept chunk makes one (two allocations, and the
    // queue's array may grow), as the header lets it; every other call, once
    // warmed up, allocates and frees nothing.
    for (int step = 0; step < kWarmUpSteps + kFifoProbedSteps; ++step) {
        if (step == kWarmUpSteps) {
            push.probing();
            read.probing();
            size.probing();
        }
        for (int i = 0; i < pushesPerStep; ++i) {
            // Read outside the probe: whether the push took a kept chunk or,
            // finding none (the queue deeper than ever), made one.
            const size_t keptBefore = AudioFifoTestPeer::pooledChunks(*fifo);
            const unsigned int sizeBefore = audiofifo_size(fifo);
            push.run([&] { audiofifo_push(fifo, block.data(), pushCount); },
                     [&] {
                         return audiofifo_size(fifo) > sizeBefore &&
                                AudioFifoTestPeer::pooledChunks(*fifo) >= keptBefore;
                     });
        }
        size.run([&] { audiofifo_size(fifo); });
        for (int i = 0; i < pushesPerStep; ++i) {
            read.run([&] { audiofifo_read(fifo, out.data(), readCount); });
        }
    }
    audiofifo_close(fifo);
    verdicts.add(push);
    verdicts.add(read);
    verdicts.add(size);
}

void checkEveryFormat(CallProbe& probe, Pattern pattern) {
    Verdicts verdicts;
    for (unsigned int in : kRates) {
        for (unsigned int out : kRates) {
            for (const Channels& channels : kChannelPairs) {
                checkPattern(probe, verdicts, in, out, channels, pattern);
            }
        }
    }
    EXPECT_TRUE(verdicts.allKept());
}

TEST_F(FifoPath, LockstepPushReadAndSizeTakeOnlyTheLockAtEveryFormat) {
    checkEveryFormat(mProbe, Pattern::kLockstep);
}

TEST_F(FifoPath, BurstPushReadAndSizeTakeOnlyTheLockAtEveryFormat) {
    checkEveryFormat(mProbe, Pattern::kBurst);
}

}  // namespace
}  // namespace jovtest
