// AudioFifo push + read of 10 ms blocks, single-threaded, each measured beside
// its baseline on the same blocks in the same loop: a plain memcpy ring at
// equal rates; the engine's rate_convert alone, set up as the FIFO sets it up,
// where the rates differ.
//
// The FIFO and its baseline alternate every kBatch blocks, so both are timed
// under the same machine conditions. Timed one after the other, as separate
// benchmarks, they can't be compared on a shared machine: the speed of the
// same code there swings by 2x or more between runs seconds apart. Both sides
// get the same blocks and do only their own work (no copy of the input for
// one side alone: none of these formats folds, so a push leaves its block as
// it was). Counters: fifo_ns and base_ns, nanoseconds per input sample;
// ratio, fifo_ns / base_ns.
#include <benchmark/benchmark.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "jov_audio_fifo.h"
#include "jov_rate_convert.h"

namespace {

constexpr int kBlockMs = 10;
// Blocks per timed stretch: enough to make the clock reads negligible, few
// enough that the two sides interleave finely.
constexpr int kBatch = 16;
// The FIFO's converter set-up: frame length, work buffer and gain.
constexpr int kFrameLen = 128;
constexpr size_t kWorkBufferSamples = 28 * kFrameLen;
constexpr int32_t kGain = 1626;

// A power-of-two ring of samples, whole-block memcpy in and out.
class MemcpyRing {
public:
    explicit MemcpyRing(size_t capacity) : mBuf(capacity), mMask(capacity - 1) {}

    size_t push(const short* in, size_t n) {
        n = std::min(n, mBuf.size() - (mWrite - mRead));
        const size_t at = mWrite & mMask;
        const size_t first = std::min(n, mBuf.size() - at);
        memcpy(&mBuf[at], in, first * sizeof(short));
        memcpy(&mBuf[0], in + first, (n - first) * sizeof(short));
        mWrite += n;
        return n;
    }

    size_t read(short* out, size_t n) {
        n = std::min(n, mWrite - mRead);
        const size_t at = mRead & mMask;
        const size_t first = std::min(n, mBuf.size() - at);
        memcpy(out, &mBuf[at], first * sizeof(short));
        memcpy(out + first, &mBuf[0], (n - first) * sizeof(short));
        mRead += n;
        return n;
    }

private:
    std::vector<short> mBuf;
    size_t mMask;
    size_t mWrite = 0;
    size_t mRead = 0;
};

// rate_convert on its own, with the converter records the FIFO fills for
// the same formats and output room for a whole block.
class EngineAlone {
public:
    EngineAlone(unsigned int inRate, unsigned int outRate, bool stereo)
        : mWork(kWorkBufferSamples), mStereo(stereo) {
        const int16_t flag = stereo ? 1 : 0;
        rate_convert_config config{mWork.data(),
                                   static_cast<int32_t>(inRate),
                                   static_cast<int32_t>(outRate),
                                   kFrameLen,
                                   flag,
                                   flag,
                                   flag};
        rate_convert_init(&config, &mState);
    }

    int32_t convert(const short* in, size_t count, short* out, size_t room) {
        const int channels = mStereo ? 2 : 1;
        rate_convert_io io{in,
                           out,
                           mStereo ? in + 1 : nullptr,
                           mStereo ? out + 1 : nullptr,
                           static_cast<int32_t>(count / channels),
                           static_cast<int32_t>(room / channels)};
        return rate_convert(&io, &mState, kGain);
    }

private:
    std::vector<int16_t> mWork;
    rate_convert_state mState{};
    bool mStereo;
};

std::vector<short> tone(size_t n) {
    std::vector<short> s(n);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<short>((i * 2654435761u) >> 20);
    return s;
}

size_t blockSamples(unsigned int rate, unsigned int channels) {
    return rate * kBlockMs / 1000 * channels;
}

template <typename Step>
double timedBatch(Step&& step) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i) step();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
        .count();
}

void report(benchmark::State& state, double fifoNs, double baseNs, size_t blockIn) {
    const double samples = static_cast<double>(state.iterations()) * kBatch * blockIn;
    state.counters["fifo_ns"] = fifoNs / samples;
    state.counters["base_ns"] = baseNs / samples;
    state.counters["ratio"] = fifoNs / baseNs;
    state.SetItemsProcessed(static_cast<int64_t>(samples));
}

// args: rate, channels (the same on both sides: no conversion, no folding)
void BM_FifoVsMemcpyRing(benchmark::State& state) {
    const auto rate = static_cast<unsigned int>(state.range(0));
    const auto channels = static_cast<unsigned int>(state.range(1));
    AudioFifo fifo;
    fifo.setInputFormat(rate, channels);
    fifo.setOutputFormat(rate, channels);
    MemcpyRing ring(8192);
    const size_t in = blockSamples(rate, channels);
    const std::vector<short> block = tone(in);
    std::vector<short> pushed = block;  // push takes a non-const pointer
    std::vector<short> out(in);
    double fifoNs = 0;
    double ringNs = 0;
    for (auto _ : state) {
        fifoNs += timedBatch([&] {
            fifo.push(pushed.data(), static_cast<unsigned int>(in));
            benchmark::DoNotOptimize(fifo.read(out.data(), static_cast<unsigned int>(in)));
            benchmark::ClobberMemory();
        });
        ringNs += timedBatch([&] {
            ring.push(block.data(), in);
            benchmark::DoNotOptimize(ring.read(out.data(), in));
            benchmark::ClobberMemory();
        });
    }
    report(state, fifoNs, ringNs, in);
}

// args: input rate, output rate, channels (the same on both sides)
void BM_FifoVsRateConvert(benchmark::State& state) {
    const auto inRate = static_cast<unsigned int>(state.range(0));
    const auto outRate = static_cast<unsigned int>(state.range(1));
    const auto channels = static_cast<unsigned int>(state.range(2));
    AudioFifo fifo;
    fifo.setInputFormat(inRate, channels);
    fifo.setOutputFormat(outRate, channels);
    EngineAlone engine(inRate, outRate, channels == 2);
    const size_t in = blockSamples(inRate, channels);
    const std::vector<short> block = tone(in);
    std::vector<short> pushed = block;  // not folded: the FIFO leaves it as it is
    // Room for a block's output and what the engine may still hold.
    std::vector<short> out(2 * blockSamples(outRate, channels) + 24 * kFrameLen);
    double fifoNs = 0;
    double engineNs = 0;
    for (auto _ : state) {
        fifoNs += timedBatch([&] {
            fifo.push(pushed.data(), static_cast<unsigned int>(in));
            benchmark::DoNotOptimize(fifo.read(out.data(), static_cast<unsigned int>(out.size())));
            benchmark::ClobberMemory();
        });
        engineNs += timedBatch([&] {
            benchmark::DoNotOptimize(engine.convert(block.data(), in, out.data(), out.size()));
            benchmark::ClobberMemory();
        });
    }
    report(state, fifoNs, engineNs, in);
}

}  // namespace

BENCHMARK(BM_FifoVsMemcpyRing)->ArgNames({"rate", "ch"})->Args({48000, 1})->Args({48000, 2});
BENCHMARK(BM_FifoVsRateConvert)
    ->ArgNames({"in", "out", "ch"})
    ->Args({48000, 16000, 1})
    ->Args({16000, 48000, 1})
    ->Args({44100, 48000, 2});

BENCHMARK_MAIN();
