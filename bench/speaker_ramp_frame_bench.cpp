// Cost of the software safety gain on the playback thread: swRampFrame over a
// buffer, at full gain (the common case: nothing to do) and during a ramp.
#include <benchmark/benchmark.h>

#include <vector>

#include "jov_speaker_helper.h"

namespace {

// Sets the gain directly; detection is irrelevant to the frame loop.
class BenchHelper : public JovSpeakerHelper {
public:
    void setGain(float gain) { mSwGain.store(gain); }
};

void rampFrame(benchmark::State& state, float gain) {
    BenchHelper helper;
    helper.setGain(gain);
    std::vector<short> samples(static_cast<size_t>(state.range(0)), 12345);
    for (auto _ : state) {
        helper.swRampFrame(samples.data(), static_cast<unsigned>(samples.size()));
        benchmark::DoNotOptimize(samples.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SwRampFrameFullGain(benchmark::State& state) { rampFrame(state, 1.0f); }
void BM_SwRampFrameRamping(benchmark::State& state) { rampFrame(state, 0.5f); }

BENCHMARK(BM_SwRampFrameFullGain)->Arg(480)->Arg(1920);
BENCHMARK(BM_SwRampFrameRamping)->Arg(480)->Arg(1920);

}  // namespace

BENCHMARK_MAIN();
