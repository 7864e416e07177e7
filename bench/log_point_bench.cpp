// The logger's costs, per block of 10 ms of 48 kHz stereo 16-bit audio (1920
// bytes): the caller's in logData, and the writer's in closing on a backlog.
//
// BM_LogDataTo*: the caller's cost of logData, with the writer thread running.
// Only the logData calls are timed (manual time). The writer drains the queue
// concurrently; after every `range(0)` blocks the benchmark waits, untimed,
// until the queue is empty. With 1, each block finds the writer waiting, as in
// a live stream (one block every 10 ms), and pays its wake-up; with 100 (one
// second of audio in a burst) the writer is mostly busy, taking the lock
// beside the caller. Either way the backlog stays bounded.
#include <benchmark/benchmark.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "jov_log_point.h"
#include "logpoint/block_queue.h"
#include "logpoint/log_point_inspector.h"

namespace {

constexpr unsigned kBlockBytes = 480 * 2 * 2;  // 480 frames, 2 channels, 2 bytes

// Waits until the writer has written every block, then gives it time to go
// back to waiting for the next one, as between the blocks of a live stream.
void waitUntilDrained(LogPoint& logger) {
    while (LogPointInspector::queuedBlocks(logger) > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void runLogData(benchmark::State& state, const std::string& path) {
    const int64_t blocksBetweenDrains = state.range(0);
    std::vector<char> block(kBlockBytes);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7);
    LogPoint logger;
    logger.setFile(path.c_str());
    logger.setWaveHeaderInfo(48000, 2);
    logger.logData(block.data(), kBlockBytes);  // starts the writer
    waitUntilDrained(logger);

    int64_t sinceDrain = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        logger.logData(block.data(), kBlockBytes);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (++sinceDrain == blocksBetweenDrains) {
            waitUntilDrained(logger);
            sinceDrain = 0;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlockBytes);
}

// Output discarded by the device.
void BM_LogDataToDevNull(benchmark::State& state) { runLogData(state, "/dev/null"); }
BENCHMARK(BM_LogDataToDevNull)->Arg(1)->Arg(100)->UseManualTime()->Iterations(20000);

// Output into a regular file under $TMPDIR (or /tmp); the iteration count
// bounds the file's size (about 38 MB).
void BM_LogDataToFile(benchmark::State& state) {
    const char* base = getenv("TMPDIR");
    std::string dir =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/logpoint-bench-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::string path = dir + "/bench.wav";
    runLogData(state, path);
    unlink(path.c_str());
    rmdir(dir.c_str());
}
BENCHMARK(BM_LogDataToFile)->Arg(1)->Arg(100)->UseManualTime()->Iterations(20000);

// Closing a logger on a backlog of range(0) blocks: the writer starts with all
// of them queued and the close returns once it has written them, one write call
// each, to /dev/null. The backlog is far past the queue's byte bound (768000
// bytes, 400 such blocks), which is lifted through its test seam for this
// benchmark; the blocks are queued through the inspector's seam, which starts
// no writer, and only run() and the close are timed.
void BM_CloseWithBacklog(benchmark::State& state) {
    const int64_t backlog = state.range(0);
    std::vector<char> block(kBlockBytes, 0x5a);
    jov::logpoint::setQueuedBytesLimitForTest(SIZE_MAX);
    for (auto _ : state) {
        state.PauseTiming();
        LogPoint* logger = logpoint_init();
        logger->setFile("/dev/null");
        for (int64_t i = 0; i < backlog; ++i) {
            if (!LogPointInspector::queueWithoutWriter(*logger, block.data(), kBlockBytes)) {
                state.SkipWithError("a block was not queued");
                break;
            }
        }
        state.ResumeTiming();
        logger->run();
        logpoint_close(logger);
    }
    jov::logpoint::setQueuedBytesLimitForTest(0);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * backlog);
}
BENCHMARK(BM_CloseWithBacklog)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// The floor of the above: range(0) blocks written to /dev/null by one
// unbuffered write call each, as the writer does.
void BM_WriteBlocksToDevNull(benchmark::State& state) {
    const int64_t blocks = state.range(0);
    std::vector<char> block(kBlockBytes, 0x5a);
    FILE* file = fopen("/dev/null", "w");
    setvbuf(file, nullptr, _IONBF, 0);
    for (auto _ : state) {
        for (int64_t i = 0; i < blocks; ++i) fwrite(block.data(), 1, kBlockBytes, file);
    }
    fclose(file);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * blocks);
}
BENCHMARK(BM_WriteBlocksToDevNull)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
