// Out of memory at every allocation in turn (memory/alloc_sweep.h) in the
// FIFO and the logger: pushes and reads across format pairs and chunk counts,
// a read that empties many chunks, naming, queueing and the writer's drain.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fifo/fifo_reference.h"
#include "jov_audio_fifo.h"
#include "jov_log_point.h"
#include "logpoint/log_point_fixture.h"
#include "logpoint/log_point_inspector.h"
#include "logpoint/writer_state.h"
#include "memory/alloc_sweep.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using jovtest::AllocProbe;
using jovtest::armed;
using jovtest::errorLines;
using jovtest::sweep;
using Samples = std::vector<short>;

// --- FIFO: pushes of several chunks across format pairs, then reads in pieces.

struct FifoCase {
    const char* name;
    unsigned int inRate, inChannels, outRate, outChannels;
    int pushes;
};

// 20 ms pushes, so that every push completes a converter frame.
unsigned int pushSamplesOf(const FifoCase& c) { return c.inRate / 50 * c.inChannels; }

// Push i's samples: every value tells its push and place (stereo pairs alike).
Samples pushBlock(const FifoCase& c, int push) {
    Samples s(pushSamplesOf(c));
    for (size_t j = 0; j < s.size(); ++j) {
        s[j] = static_cast<short>(2 * (push * 1000 + static_cast<int>(j / c.inChannels)));
    }
    return s;
}

// What the FIFO yields of one push at equal rates.
Samples storedForm(const FifoCase& c, const Samples& in) {
    Samples s = in;
    if (c.inChannels == 2 && c.outChannels == 1) s = fifotest::fold(s);
    if (c.inChannels == 1 && c.outChannels == 2) s = fifotest::widen(s);
    return s;
}

struct FifoRun {
    std::vector<unsigned int> stored;  // output samples each push added
    Samples out;
};

class FifoSweep : public ::testing::TestWithParam<FifoCase> {
protected:
    void SetUp() override { jovtest::setLogEcho(false); }
    void TearDown() override { jovtest::setLogEcho(true); }

    // One run; the counting run's result is the reference of the others.
    FifoRun runOnce(AllocProbe& probe, const FifoCase& c, const FifoRun* reference) {
        FifoRun run;
        jovtest::clearLog();
        AudioFifo* fifo = armed(probe, [] { return audiofifo_init(); });
        if (fifo == nullptr) return run;  // the one allocation refused: null, as documented
        armed(probe, [&] {
            audiofifo_set_input_format(fifo, c.inRate, c.inChannels);
            audiofifo_set_output_format(fifo, c.outRate, c.outChannels);
        });
        for (int i = 0; i < c.pushes; ++i) {
            Samples block = pushBlock(c, i);
            const unsigned int before = audiofifo_size(fifo);
            const size_t linesBefore = errorLines();
            armed(probe, [&] {
                audiofifo_push(fifo, block.data(), static_cast<unsigned int>(block.size()));
            });
            run.stored.push_back(audiofifo_size(fifo) - before);
            // A push that stored nothing where the reference stored samples
            // lost them: it must have said so (the converter's set-up failing
            // is said at the format change, and then again by the push).
            if (reference != nullptr && run.stored[i] == 0 && reference->stored[i] > 0) {
                EXPECT_GT(errorLines(), linesBefore) << "push " << i << " lost without a log line";
            }
        }
        const unsigned int queued = audiofifo_size(fifo);
        const unsigned int pieces[] = {37, 160, 1, 1000, 333};
        Samples piece(1000);
        for (size_t r = 0; run.out.size() < queued && r < 10000; ++r) {
            const unsigned int want = pieces[r % 5];
            const unsigned int got =
                armed(probe, [&] { return audiofifo_read(fifo, piece.data(), want); });
            EXPECT_LE(got, want);
            run.out.insert(run.out.end(), piece.begin(), piece.begin() + got);
        }
        EXPECT_EQ(run.out.size(), queued) << "read back what was queued, no more";
        EXPECT_EQ(audiofifo_size(fifo), 0u);
        // Still usable (two pushes: a converter set up afresh takes a frame
        // before it yields).
        for (int i = 0; i < 2; ++i) {
            Samples again = pushBlock(c, 99);
            audiofifo_push(fifo, again.data(), static_cast<unsigned int>(again.size()));
        }
        EXPECT_GT(audiofifo_size(fifo), 0u);
        armed(probe, [&] { audiofifo_close(fifo); });
        return run;
    }
};

TEST_P(FifoSweep, EveryAllocationRefusedInTurn) {
    const FifoCase& c = GetParam();
    FifoRun reference;
    bool counted = false;
    const size_t swept = sweep([&](AllocProbe& probe, size_t refused) {
        FifoRun run = runOnce(probe, c, counted ? &reference : nullptr);
        if (!counted) {
            reference = run;
            counted = true;
            return;
        }
        if (c.inRate != c.outRate && refused > 0) return;  // counts checked in runOnce
        // At equal rates the output is exactly the pushes that were stored, in
        // order, each once.
        Samples want;
        for (int i = 0; i < c.pushes && i < static_cast<int>(run.stored.size()); ++i) {
            if (run.stored[i] == 0) continue;
            const Samples form = storedForm(c, pushBlock(c, i));
            EXPECT_EQ(run.stored[i], form.size()) << "push " << i << " stored in part";
            want.insert(want.end(), form.begin(), form.end());
        }
        EXPECT_TRUE(run.out == want) << "samples lost, repeated or out of order";
    });
    EXPECT_GT(swept, 0u);
}

const FifoCase kFifoCases[] = {
    {"Down48kStereoTo16kMono3", 48000, 2, 16000, 1, 3},
    {"Up16kMonoTo48kStereo3", 16000, 1, 48000, 2, 3},
    {"Near44kTo48kStereo12", 44100, 2, 48000, 2, 12},
    {"Up8kTo16kMono1", 8000, 1, 16000, 1, 1},
    {"Down32kTo8kStereo12", 32000, 2, 8000, 2, 12},
    {"Widen8kMono12", 8000, 1, 8000, 2, 12},
    {"Fold16kStereo3", 16000, 2, 16000, 1, 3},
    {"Plain48kMono1", 48000, 1, 48000, 1, 1},
    {"Plain48kMono40", 48000, 1, 48000, 1, 40},
};

INSTANTIATE_TEST_SUITE_P(Formats, FifoSweep, ::testing::ValuesIn(kFifoCases),
                         [](const ::testing::TestParamInfo<FifoCase>& c) { return c.param.name; });

// A read that empties many chunks at once: the chunks beyond what the FIFO
// keeps are freed, and the array that lists them may need memory to shrink.
TEST(FifoReadSweep, AReadThatEmptiesManyChunks) {
    constexpr unsigned int kChunks = 40;
    constexpr unsigned int kSamples = 100;
    jovtest::setLogEcho(false);
    const size_t swept = sweep([&](AllocProbe& probe, size_t) {
        AudioFifo fifo;
        Samples all;
        for (unsigned int c = 0; c < kChunks; ++c) {
            Samples block(kSamples);
            for (unsigned int i = 0; i < kSamples; ++i)
                block[i] = static_cast<short>(c * kSamples + i);
            all.insert(all.end(), block.begin(), block.end());
            fifo.push(block.data(), kSamples);
        }
        Samples out(kChunks * kSamples);
        const unsigned int first =
            armed(probe, [&] { return fifo.read(out.data(), 35 * kSamples); });
        const unsigned int rest =
            armed(probe, [&] { return fifo.read(out.data() + first, kChunks * kSamples); });
        EXPECT_EQ(first, 35 * kSamples);
        EXPECT_EQ(first + rest, kChunks * kSamples);
        EXPECT_TRUE(out == all);
        armed(probe, [&] { fifo.clear(); });
    });
    EXPECT_GT(swept, 0u) << "the read gives back the chunks beyond the pool";
    jovtest::setLogEcho(true);
}

// --- Logger: naming, queueing and the writer, then the writer's drain.

class LoggerSweep : public jovtest::LogPointTest {
protected:
    void SetUp() override {
        LogPointTest::SetUp();
        jovtest::setLogEcho(false);
    }
    void TearDown() override {
        jovtest::setLogEcho(true);
        LogPointTest::TearDown();
    }
};

constexpr unsigned int kBlocks = 20;
constexpr unsigned int kBlockBytes = 1920;

// Which of `blocks` make up `contents`, in order; false when it holds anything
// else (a block twice, in part, or out of order).
bool splitIntoBlocks(const std::string& contents, const std::vector<std::string>& blocks,
                     std::vector<bool>* written) {
    size_t at = 0;
    written->assign(blocks.size(), false);
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (contents.compare(at, blocks[i].size(), blocks[i]) == 0) {
            (*written)[i] = true;
            at += blocks[i].size();
        }
    }
    return at == contents.size();
}

TEST_F(LoggerSweep, NamingQueueingAndWriting) {
    std::vector<std::string> blocks;
    for (unsigned int i = 0; i < kBlocks; ++i)
        blocks.push_back(jovtest::patternBytes(kBlockBytes, i));
    int run = 0;
    const size_t swept = sweep([&](AllocProbe& probe, size_t) {
        jovtest::clearLog();
        const std::string path = file("sweep" + std::to_string(run++) + ".raw");
        LogPoint* logger = armed(probe, [] { return logpoint_init(); });
        if (logger == nullptr) return;
        armed(probe, [&] { logpoint_set_filename(logger, path.c_str()); });
        // The error lines logged by the end of each call.
        std::vector<size_t> linesAfter;
        for (const std::string& b : blocks) {
            armed(probe, [&] { logpoint_log_data(logger, b.data(), kBlockBytes); });
            linesAfter.push_back(errorLines());
        }
        armed(probe, [&] { logpoint_close(logger); });

        std::vector<bool> written;
        ASSERT_TRUE(splitIntoBlocks(jovtest::readFile(path), blocks, &written))
            << "the file holds something other than the blocks, each once, in order";
        // Each run of blocks not written has a line logged from the call
        // before it up to its last block's call.
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (written[i] || (i > 0 && !written[i - 1])) continue;
            size_t last = i;
            while (last + 1 < blocks.size() && !written[last + 1]) ++last;
            const size_t before = i > 0 ? linesAfter[i - 1] : 0;
            EXPECT_GT(linesAfter[last], before)
                << "blocks " << i << " to " << last << " lost without a log line";
        }
    });
    EXPECT_GT(swept, 0u) << "the logger, its queue and storage, the writer";
}

TEST_F(LoggerSweep, TheWritersDrain) {
    std::vector<std::string> blocks;
    std::string all;
    for (unsigned int i = 0; i < kBlocks; ++i) {
        blocks.push_back(jovtest::patternBytes(kBlockBytes, i));
        all += blocks.back();
    }
    int run = 0;
    const size_t swept = sweep([&](AllocProbe& probe, size_t) {
        const std::string path = file("drain" + std::to_string(run++) + ".raw");
        LogPoint logger;
        logger.setFile(path.c_str());
        for (const std::string& b : blocks) {
            ASSERT_TRUE(LogPointInspector::queueWithoutWriter(logger, b.data(), kBlockBytes));
        }
        FILE* out = fopen(path.c_str(), "w");
        ASSERT_NE(out, nullptr);
        setvbuf(out, nullptr, _IONBF, 0);
        jov::logpoint::WriterState state;
        const bool drained =
            armed(probe, [&] { return LogPointInspector::drain(logger, out, state); });
        fclose(out);
        EXPECT_TRUE(drained);
        EXPECT_EQ(LogPointInspector::queuedBlocks(logger), 0u);
        EXPECT_TRUE(jovtest::readFile(path) == all) << "every block once, in order";
    });
    EXPECT_GT(swept, 0u) << "the pass's room";
}

}  // namespace
