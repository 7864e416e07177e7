// The audio path's calls allocate and free nothing once warmed up: a FIFO's
// push and read in the patterns a HAL drives them in, for every pair of the
// common rates, mono and stereo, and a named logger's logData, with the writer
// keeping up and with a writer that can't (a full queue).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "jov_audio_fifo.h"
#include "jov_log_point.h"
#include "logpoint/log_point_fixture.h"
#include "logpoint/log_point_inspector.h"
#include "logpoint/pipe_reader.h"
#include "support/log_capture.h"
#include "support/probe/alloc_probe.h"

namespace {

using jovtest::AllocProbe;

// Allocations and frees per call over the measured calls.
struct PerCall {
    size_t calls = 0;
    size_t allocations = 0;
    size_t frees = 0;
    size_t maxAllocations = 0;
    size_t maxFrees = 0;

    void add(const AllocProbe& probe) {
        ++calls;
        allocations += probe.allocations();
        frees += probe.frees();
        maxAllocations = std::max(maxAllocations, probe.allocations());
        maxFrees = std::max(maxFrees, probe.frees());
    }
};

std::ostream& operator<<(std::ostream& os, const PerCall& c) {
    const double n = c.calls > 0 ? static_cast<double>(c.calls) : 1.0;
    return os << c.calls << " calls: allocations " << c.allocations / n << " / " << c.maxAllocations
              << ", frees " << c.frees / n << " / " << c.maxFrees << " (mean / max)";
}

// Runs `call` under the probe; measured unless warming up.
template <typename Call>
void probed(PerCall* measured, Call call) {
    AllocProbe probe;
    call();
    probe.disarm();
    if (measured != nullptr) measured->add(probe);
}

enum class Pattern { kLockstep, kBurst };

struct FifoCase {
    unsigned int inRate;
    unsigned int outRate;
};

const unsigned int kRates[] = {8000, 12000, 16000, 24000, 32000, 44100, 48000};

std::vector<FifoCase> everyRatePair() {
    std::vector<FifoCase> cases;
    for (unsigned int in : kRates) {
        for (unsigned int out : kRates) cases.push_back({in, out});
    }
    return cases;
}

class FifoSteadyState : public ::testing::TestWithParam<FifoCase> {};

// 10 ms blocks: lockstep pushes one and reads one; burst pushes two and then
// reads two blocks' worth at once. The reads take what the pushes give in the
// long run, so the queue keeps its shape (a chunk read partly, sometimes one
// sample short).
TEST_P(FifoSteadyState, PushAndReadNeitherAllocateNorFree) {
    const FifoCase& c = GetParam();
    const std::pair<unsigned int, unsigned int> channelPairs[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};
    constexpr int kWarmUpPeriods = 100;
    constexpr int kMeasuredPeriods = 200;
    for (const auto& [inChannels, outChannels] : channelPairs) {
        for (Pattern pattern : {Pattern::kLockstep, Pattern::kBurst}) {
            SCOPED_TRACE(testing::Message()
                         << c.inRate << "x" << inChannels << " -> " << c.outRate << "x"
                         << outChannels << (pattern == Pattern::kBurst ? " burst" : " lockstep"));
            AudioFifo* fifo = audiofifo_init();
            ASSERT_NE(fifo, nullptr);
            audiofifo_set_input_format(fifo, c.inRate, inChannels);
            audiofifo_set_output_format(fifo, c.outRate, outChannels);
            const unsigned int pushSamples = c.inRate / 100 * inChannels;
            const unsigned int readSamples = c.outRate / 100 * outChannels;
            const int perRead = pattern == Pattern::kBurst ? 2 : 1;
            std::vector<short> in(pushSamples);
            std::vector<short> out(readSamples * perRead);
            PerCall pushes;
            PerCall reads;
            unsigned long long pushed = 0;
            for (int period = 0; period < kWarmUpPeriods + kMeasuredPeriods; period += perRead) {
                const bool measuring = period >= kWarmUpPeriods;
                for (int k = 0; k < perRead; ++k) {
                    for (unsigned int i = 0; i < pushSamples; ++i)
                        in[i] = static_cast<short>(pushed++ * 7);
                    // Alternately the C function and the method.
                    probed(measuring ? &pushes : nullptr, [&] {
                        if (k == 0) {
                            audiofifo_push(fifo, in.data(), pushSamples);
                        } else {
                            fifo->push(in.data(), pushSamples);
                        }
                    });
                }
                probed(measuring ? &reads : nullptr, [&] {
                    if (pattern == Pattern::kLockstep) {
                        audiofifo_read(fifo, out.data(), readSamples * perRead);
                    } else {
                        fifo->read(out.data(), readSamples * perRead);
                    }
                });
            }
            EXPECT_EQ(pushes.maxAllocations + pushes.maxFrees, 0u) << "push: " << pushes;
            EXPECT_EQ(reads.maxAllocations + reads.maxFrees, 0u) << "read: " << reads;
            EXPECT_LT(audiofifo_size(fifo), 4 * readSamples) << "the queue keeps its shape";
            audiofifo_close(fifo);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RatePairs, FifoSteadyState, ::testing::ValuesIn(everyRatePair()),
                         [](const ::testing::TestParamInfo<FifoCase>& c) {
                             return std::to_string(c.param.inRate) + "to" +
                                    std::to_string(c.param.outRate);
                         });

class LoggerSteadyState : public jovtest::LogPointTest {};

constexpr unsigned int kBlockBytes = 1920;  // 10 ms of 48 kHz stereo

TEST_F(LoggerSteadyState, LogDataAllocatesNothingOnceAFileIsSet) {
    const std::string block = jovtest::patternBytes(kBlockBytes, 1);
    PerCall calls;
    {
        LogPoint logger;
        logger.setFile(file("steady.raw").c_str());
        probed(nullptr, [&] { logger.logData(block.data(), kBlockBytes); });  // starts the writer
        for (int i = 0; i < 2000; ++i) {
            probed(&calls, [&] { logger.logData(block.data(), kBlockBytes); });
            // Now and then the writer catches up, and the queue starts empty.
            if (i % 100 == 99) {
                ASSERT_TRUE(
                    jovtest::waitFor([&] { return LogPointInspector::queuedBlocks(logger) == 0; }));
            }
        }
    }
    EXPECT_EQ(calls.maxAllocations + calls.maxFrees, 0u) << calls;
    EXPECT_EQ(jovtest::readFile(file("steady.raw")).size(), 2001u * kBlockBytes);
}

// A writer stuck in its first write: the queue fills to its bound and then
// drops the newest blocks, one line for the run; none of it allocates.
TEST_F(LoggerSteadyState, AFullQueueAllocatesNothingEither) {
    const std::string pipePath = file("stuck.fifo");
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
    jovtest::PipeReader pipe(pipePath);
    pipe.fill();
    const std::string block = jovtest::patternBytes(kBlockBytes, 2);
    constexpr unsigned int kFit = 768000 / kBlockBytes;
    PerCall filling;
    PerCall dropping;
    {
        LogPoint logger;
        logger.setFile(pipePath.c_str());
        probed(nullptr, [&] { logger.logData(block.data(), kBlockBytes); });  // starts the writer
        for (unsigned int i = 1; i < kFit; ++i) {
            probed(&filling, [&] { logger.logData(block.data(), kBlockBytes); });
        }
        // The first drop logs (the test's log capture allocates); the rest don't.
        probed(nullptr, [&] { logger.logData(block.data(), kBlockBytes); });
        for (int i = 0; i < 100; ++i)
            probed(&dropping, [&] { logger.logData(block.data(), kBlockBytes); });
        EXPECT_EQ(LogPointInspector::queuedBlocks(logger), kFit);
        pipe.start();
    }
    pipe.finish();
    EXPECT_EQ(filling.maxAllocations + filling.maxFrees, 0u) << filling;
    EXPECT_EQ(dropping.maxAllocations + dropping.maxFrees, 0u) << dropping;
    EXPECT_EQ(jovtest::countLogged(jovtest::kTag, "Queue full (768000 bytes): dropping new blocks"),
              1);
}

}  // namespace
