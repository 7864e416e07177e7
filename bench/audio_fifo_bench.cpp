// AudioFifo push + read of 10 ms blocks, single-threaded, against a plain
// memcpy ring buffer moving the same blocks and, for the rate conversions,
// against the engine converting the same blocks directly. Items are input
// samples pushed, so the per-item times compare directly.
#include <benchmark/benchmark.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "jov_audio_fifo.h"
#include "jov_rate_convert.h"

namespace {

constexpr int kBlockMs = 10;

// The baseline: a power-of-two ring of samples, whole-block memcpy in and out.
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

std::vector<short> tone(size_t n) {
    std::vector<short> s(n);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<short>((i * 2654435761u) >> 20);
    return s;
}

size_t blockSamples(unsigned int rate, unsigned int channels) {
    return rate * kBlockMs / 1000 * channels;
}

// args: input rate, input channels, output rate, output channels
void BM_AudioFifo(benchmark::State& state) {
    const auto inRate = static_cast<unsigned int>(state.range(0));
    const auto inCh = static_cast<unsigned int>(state.range(1));
    const auto outRate = static_cast<unsigned int>(state.range(2));
    const auto outCh = static_cast<unsigned int>(state.range(3));
    AudioFifo fifo;
    fifo.setInputFormat(inRate, inCh);
    fifo.setOutputFormat(outRate, outCh);
    const size_t in = blockSamples(inRate, inCh);
    const std::vector<short> source = tone(in);
    std::vector<short> block(in);
    std::vector<short> out(16 * blockSamples(outRate, outCh) + 4096);
    for (auto _ : state) {
        block = source;  // folding writes over the pushed block
        fifo.push(block.data(), static_cast<unsigned int>(in));
        benchmark::DoNotOptimize(fifo.read(out.data(), static_cast<unsigned int>(out.size())));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * in));
}

// args: input samples per block, output samples per block
void BM_MemcpyRing(benchmark::State& state) {
    const auto in = static_cast<size_t>(state.range(0));
    const auto outN = static_cast<size_t>(state.range(1));
    MemcpyRing ring(8192);
    const std::vector<short> source = tone(in);
    std::vector<short> block(in);
    std::vector<short> out(outN);
    std::vector<short> rest(8192);
    for (auto _ : state) {
        block = source;
        ring.push(block.data(), in);
        benchmark::DoNotOptimize(ring.read(out.data(), outN));
        ring.read(rest.data(), rest.size());  // keep the ring from filling when out < in
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * in));
}

// args: input rate, output rate (mono): the engine alone on the same blocks.
void BM_EngineDirect(benchmark::State& state) {
    const auto inRate = static_cast<int32_t>(state.range(0));
    const auto outRate = static_cast<int32_t>(state.range(1));
    std::vector<int16_t> work(28 * 128);
    rate_convert_config config{work.data(), inRate, outRate, 128, 0, 0, 0};
    rate_convert_state conv{};
    rate_convert_init(&config, &conv);
    const size_t in = blockSamples(static_cast<unsigned int>(inRate), 1);
    const std::vector<short> source = tone(in);
    std::vector<short> out(8 * blockSamples(static_cast<unsigned int>(outRate), 1) + 2048);
    for (auto _ : state) {
        rate_convert_io io{source.data(),
                           out.data(),
                           nullptr,
                           nullptr,
                           static_cast<int32_t>(in),
                           static_cast<int32_t>(out.size())};
        benchmark::DoNotOptimize(rate_convert(&io, &conv, 1626));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * in));
}

}  // namespace

BENCHMARK(BM_AudioFifo)
    ->ArgNames({"in", "inCh", "out", "outCh"})
    ->Args({48000, 1, 48000, 1})
    ->Args({48000, 2, 48000, 2})
    ->Args({48000, 1, 16000, 1})
    ->Args({16000, 1, 48000, 1});
BENCHMARK(BM_MemcpyRing)
    ->ArgNames({"in", "out"})
    ->Args({480, 480})
    ->Args({960, 960})
    ->Args({480, 160})
    ->Args({160, 480});
BENCHMARK(BM_EngineDirect)->ArgNames({"in", "out"})->Args({48000, 16000})->Args({16000, 48000});

BENCHMARK_MAIN();
