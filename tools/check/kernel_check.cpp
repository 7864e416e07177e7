/*
 * Compares the resampler kernels this CPU can run, first for equal output and then for speed, and
 * judges the library's pick by both. The first kernel of the list is the reference: the others
 * must match it sample for sample and in the state they leave behind. The names of those that
 * differ go into a list that the final judgement reads, so the comparison must run before it.
 * Times are kept in the order of the kernel list, and one index serves both.
 */
#include "kernel_check.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <set>

#include "fifo/conversion_bounds.h"
#include "jov_rate_convert.h"
#include "resampler/engine_formats.h"
#include "resampler/kernels/benchmark_tasks.h"
#include "resampler/kernels/coeff_bank.h"
#include "resampler/kernels/kernel_frame.h"

namespace jovcheck {
namespace {

using jov::resampler::CoeffBank;
using jov::resampler::KernelFrame;
using jov::resampler::ResampleKernel;

// Frames as AudioFifo converts them.
constexpr int kL = jov::fifoconv::kFrameLen;

// The rates audio on a phone comes in; every ordered pair of two different
// ones that the FIFO converts is checked.
constexpr int32_t kCommonRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

using Task = jov::resampler::BenchmarkTask;
using jov::resampler::kBenchmarkTasks;

// A frame as AudioFifo converts it: the ratio's parameters and the FIFO's
// gain, both histories set up (a stereo converter), primed with one random
// frame as the streaming layer's first frame primes it. The kernels then run
// on it frame by frame; before each frame the history moves as the streaming
// layer moves it (KernelFrame::append).
class CheckFrame {
public:
    CheckFrame(int32_t inRate, int32_t outRate, std::mt19937* rng)
        : mFrame(KernelFrame::forPair(inRate, outRate, kL)) {
        // The gain is set before the first run, so copies of this frame carry it too.
        mFrame.state.out_gain = static_cast<int16_t>(
            (mFrame.state.out_gain * jov::fifoconv::kGain) >> jov::resampler::kStreamGainShift);
        // One buffer for both channels: the first kL samples are the left one, the rest the right.
        std::vector<int16_t> first(2 * kL);
        fill(first.data(), 2 * kL, rng);
        mFrame.append(first.data(), first.data() + kL);
    }

    static void fill(int16_t* samples, int count, std::mt19937* rng) {
        // Keeps the low 16 bits of each draw, so the full range from -32768 to 32767 can occur,
        // including the extremes where saturation matters.
        for (int i = 0; i < count; ++i) samples[i] = static_cast<int16_t>((*rng)());
    }

    void append(const int16_t* left, const int16_t* right) { mFrame.append(left, right); }

    // Returns the number of outputs per channel, also for stereo.
    int32_t run(const ResampleKernel& kernel, const CoeffBank* bank, bool stereo) {
        rate_convert_state* st = &mFrame.state;
        return stereo ? kernel.stereo(st, bank) : kernel.mono(st, bank);
    }

    const rate_convert_state& state() const { return mFrame.state; }
    const int16_t* out(bool right) const { return right ? mFrame.outR.data() : mFrame.outL.data(); }
    long curOffset(bool right) const {
        // The state's pointers lead into each frame's own history, so two frames can only be
        // compared by the distance from its start, not by address.
        return right ? mFrame.state.cur_right - mFrame.histR.data()
                     : mFrame.state.cur_left - mFrame.histL.data();
    }

private:
    KernelFrame mFrame;
};

// The bank of a step, in storage of its own (the shared arena is bounded and
// may be full), or none outside the banks' range.
struct OwnBank {
    explicit OwnBank(int32_t step) {
        if (step >= jov::resampler::kMinBankStep && step <= jov::resampler::kMaxBankStep) {
            owned = std::make_unique<jov::resampler::OwnedCoeffBank>(step);
        }
    }
    const CoeffBank* get() const { return owned ? &owned->bank() : nullptr; }

    std::unique_ptr<jov::resampler::OwnedCoeffBank> owned;
};

std::string pairName(int32_t inRate, int32_t outRate, bool stereo) {
    return format("%d->%d %s", inRate, outRate, stereo ? "stereo" : "mono");
}

// The first difference between a run and the portable one, or "".
std::string difference(const CheckFrame& ref, int32_t refCount, const CheckFrame& got,
                       int32_t gotCount, bool stereo) {
    // Compared first, since the loops below read refCount outputs from both frames. In mono the
    // right channel is neither run nor compared.
    if (gotCount != refCount) return format("%d outputs where it gives %d", gotCount, refCount);
    for (int channel = 0; channel < (stereo ? 2 : 1); ++channel) {
        const bool right = channel == 1;
        for (int32_t i = 0; i < refCount; ++i) {
            const int16_t a = ref.out(right)[static_cast<size_t>(i)];
            const int16_t b = got.out(right)[static_cast<size_t>(i)];
            if (a != b) {
                return format("output %d%s is %d where it gives %d", i,
                              stereo ? (right ? " (right)" : " (left)") : "", b, a);
            }
        }
    }
    const rate_convert_state& r = ref.state();
    const rate_convert_state& g = got.state();
    // The output can be right while the state is not; the error would then show only in a later
    // frame, so the state is compared after each one.
    if (g.phase != r.phase || g.in_pos != r.in_pos ||
        got.curOffset(false) != ref.curOffset(false) ||
        (stereo && got.curOffset(true) != ref.curOffset(true))) {
        return "its state after the frame differs";
    }
    return "";
}

struct VariantRun {
    const ResampleKernel* kernel;
    // Summed over all pairs and layouts, both channels counted, up to the first difference.
    int64_t outputs = 0;
    std::string failure;  // the first difference found, with where
};

std::vector<std::pair<int32_t, int32_t>> commonPairs() {
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (int32_t in : kCommonRates) {
        for (int32_t out : kCommonRates) {
            // The nine rates give 9 * 8 = 72 ordered pairs at most; those the FIFO doesn't convert
            // drop out here.
            if (in != out && jov::fifoconv::ratioSupported(static_cast<unsigned>(in),
                                                           static_cast<unsigned>(out))) {
                pairs.emplace_back(in, out);
            }
        }
    }
    return pairs;
}

// One rate pair and layout: every variant, with its bank and without, frame
// by frame against the portable kernel.
void comparePair(const ResampleKernel& portable, std::vector<VariantRun>* variants, int32_t inRate,
                 int32_t outRate, bool stereo, int frames, uint32_t seed) {
    std::mt19937 rng(seed);
    // Draws its priming frame from rng. The copies made below draw nothing, so they all start from
    // the same history and state as the reference.
    CheckFrame ref(inRate, outRate, &rng);
    const OwnBank bank(ref.state().filter_step);
    // Per variant: [0] with the bank, [1] through the gather path.
    std::vector<CheckFrame> runs;
    // Reserved in full so that adding a frame never moves those already there. With 3 variants
    // there are 6 frames, and the second variant (v = 1) owns numbers 2 and 3.
    runs.reserve(2 * variants->size());
    for (size_t v = 0; v < variants->size(); ++v) {
        runs.emplace_back(ref);
        runs.emplace_back(ref);
    }
    std::vector<int16_t> left(kL), right(kL);
    for (int frame = 0; frame < frames; ++frame) {
        CheckFrame::fill(left.data(), kL, &rng);
        CheckFrame::fill(right.data(), kL, &rng);
        // Each frame object gets the same new samples before any kernel runs, so a difference can
        // only come from the kernels.
        ref.append(left.data(), right.data());
        for (CheckFrame& run : runs) run.append(left.data(), right.data());
        // The reference runs without a bank in both layouts, so one reference run serves both
        // paths of each variant.
        const int32_t refCount = ref.run(portable, nullptr, stereo);
        for (size_t v = 0; v < variants->size(); ++v) {
            VariantRun& variant = (*variants)[v];
            for (int path = 0; path < 2; ++path) {
                CheckFrame& run = runs[2 * v + static_cast<size_t>(path)];
                const int32_t count =
                    run.run(*variant.kernel, path == 0 ? bank.get() : nullptr, stereo);
                // Only the first failure is kept, also across pairs: later frames would mostly
                // repeat it, as their state already went wrong.
                if (!variant.failure.empty()) continue;
                const std::string diff = difference(ref, refCount, run, count, stereo);
                if (!diff.empty()) {
                    variant.failure =
                        format("%s, frame %d%s: %s", pairName(inRate, outRate, stereo).c_str(),
                               frame, path == 0 ? "" : " (without a bank)", diff.c_str());
                } else {
                    // count is per channel: 100 outputs in stereo add 200.
                    variant.outputs += count * (stereo ? 2 : 1);
                }
            }
        }
    }
}

bool contains(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Time per output sample per channel, the least of repeated runs.
double nsPerOutput(const ResampleKernel& kernel, const Task& task, double budgetMs) {
    // The fixed seed gives each kernel the same samples for a task, so the times can be compared.
    std::mt19937 rng(1);
    CheckFrame frame(task.inRate, task.outRate, &rng);
    std::vector<int16_t> left(kL), right(kL);
    for (int i = 0; i < 2; ++i) {
        CheckFrame::fill(left.data(), kL, &rng);
        CheckFrame::fill(right.data(), kL, &rng);
        frame.append(left.data(), right.data());
    }
    const OwnBank bank(frame.state().filter_step);
    // A kernel that doesn't use a bank is given none.
    const CoeffBank* usedBank = kernel.usesBank ? bank.get() : nullptr;
    const int channels = task.channels;
    double best = std::numeric_limits<double>::infinity();
    double spentMs = 0.0;
    // Runs at least once, so a budget of 0 still gives one batch of 16 calls. If each call gives
    // 160 outputs in stereo, a batch is 16 * 160 * 2 = 5120 outputs, and 51200 ns make 10 ns per
    // output.
    do {
        const auto start = std::chrono::steady_clock::now();
        int64_t outputs = 0;
        // The same frame again and again: a kernel leaves the state where the
        // next frame starts, and the history stays the same.
        for (int i = 0; i < 16; ++i)
            outputs += frame.run(kernel, usedBank, task.channels == 2) * channels;
        const std::chrono::duration<double, std::nano> spent =
            std::chrono::steady_clock::now() - start;
        // The least is taken because interruptions and a cold cache can only make a batch slower.
        best = std::min(best, spent.count() / static_cast<double>(outputs));
        spentMs += spent.count() / 1e6;
    } while (spentMs < budgetMs);
    return best;
}

std::string kernelNames(const Kernels& kernels) {
    std::string names;
    for (const ResampleKernel* k : kernels)
        names += (names.empty() ? "" : ", ") + std::string(k->name);
    return names;
}

}  // namespace

Kernels runnableKernels() {
    const jov::resampler::KernelList list = jov::resampler::availableKernels();
    // The order is kept, as checkIdentical takes the first entry for the portable kernel.
    return Kernels(list.items, list.items + list.count);
}

void checkIdentical(const Kernels& kernels, int frames, Report* report,
                    std::vector<std::string>* broken) {
    if (kernels.size() < 2) {
        report->add(Status::kOk, "kernels.identical", "",
                    "only the portable kernel runs on this CPU: nothing to compare");
        return;
    }
    std::vector<VariantRun> variants;
    // Starts at 1: kernel 0 is the reference and is not compared with itself.
    for (size_t i = 1; i < kernels.size(); ++i) variants.push_back(VariantRun{kernels[i], 0, ""});
    const std::vector<std::pair<int32_t, int32_t>> pairs = commonPairs();
    // Different rate pairs can share a filter step; the set counts each step once for the report.
    std::set<int32_t> steps;
    // A fixed start, raised by one for each pair and layout, gives each its own samples and yet
    // the same ones on every run, so a reported difference can be reproduced.
    uint32_t seed = 20240611;
    for (const auto& pair : pairs) {
        steps.insert(jov::resampler::conversionParamsFor(pair.first, pair.second).filterStep);
        for (bool stereo : {false, true}) {
            comparePair(*kernels[0], &variants, pair.first, pair.second, stereo, frames, ++seed);
        }
    }
    for (const VariantRun& v : variants) {
        if (!v.failure.empty()) {
            broken->push_back(v.kernel->name);
            report->add(Status::kFail, "kernels.identical", v.kernel->name,
                        "differs from the portable kernel at " + v.failure);
            continue;
        }
        Result& r = report->add(
            Status::kOk, "kernels.identical", v.kernel->name,
            format("the portable kernel's output on %zu rate pairs (%zu filter steps), mono and "
                   "stereo, %d frames each, with and without a coefficient bank: %lld outputs",
                   pairs.size(), steps.size(), frames, static_cast<long long>(v.outputs)));
        r.figures.emplace_back("outputs", static_cast<double>(v.outputs));
    }
}

std::vector<TaskTimes> checkTimes(const Kernels& kernels, double budgetMs, Report* report) {
    std::vector<TaskTimes> times;
    for (const Task& task : kBenchmarkTasks) {
        TaskTimes t{pairName(task.inRate, task.outRate, task.channels == 2), {}};
        std::string text;
        for (const ResampleKernel* k : kernels) {
            // Added in the order of kernels; checkChoice relies on it when it uses one index for
            // both.
            t.nsPerOutput.push_back(nsPerOutput(*k, task, budgetMs));
            text += format("%s%s %.2f", text.empty() ? "" : ", ", k->name, t.nsPerOutput.back());
        }
        Result& r = report->add(Status::kOk, "kernels.time", t.task,
                                text + " ns per output sample per channel");
        // The text rounds to two decimals; the figures keep the full value.
        for (size_t i = 0; i < kernels.size(); ++i)
            r.figures.emplace_back(kernels[i]->name, t.nsPerOutput[i]);
        times.push_back(t);
    }
    return times;
}

void checkChoice(const Kernels& kernels, const ResampleKernel& picked,
                 const std::vector<TaskTimes>& times, const std::vector<std::string>& broken,
                 Report* report) {
    // Comes before any look at speed: a pick with different output fails, however fast it is.
    if (contains(broken, picked.name)) {
        report->add(Status::kFail, "kernels.choice", "",
                    format("the library runs %s, which differs from the portable kernel here",
                           picked.name));
        return;
    }
    // Found by address, so the pick must be the very object in the list. When it isn't there,
    // pickedAt ends at kernels.size() and the pick is only named, not judged.
    size_t pickedAt = 0;
    while (pickedAt < kernels.size() && kernels[pickedAt] != &picked) ++pickedAt;
    if (times.empty() || pickedAt == kernels.size()) {
        report->add(Status::kOk, "kernels.choice", "", format("the library runs %s", picked.name));
        return;
    }
    // On each task: is the pick the fastest (within 5 %), and if not, who is.
    int fastest = 0;
    std::vector<int> wins(kernels.size(), 0);
    for (const TaskTimes& t : times) {
        size_t best = 0;
        for (size_t i = 1; i < t.nsPerOutput.size(); ++i) {
            if (t.nsPerOutput[i] < t.nsPerOutput[best]) best = i;
        }
        // With a best time of 10.0 ns the pick passes at up to 10.5; at 10.6 the task goes to the
        // fastest kernel. The margin keeps measuring noise from turning a near tie into a loss.
        // The pick itself can never be in wins, since it always passes against its own time.
        if (t.nsPerOutput[pickedAt] <= t.nsPerOutput[best] * 1.05) {
            ++fastest;
        } else {
            ++wins[best];
        }
    }
    const int taskCount = static_cast<int>(times.size());
    // Half of the tasks is enough: 4 of 8 passes, 3 of 7 does not.
    if (2 * fastest >= taskCount) {
        report->add(Status::kOk, "kernels.choice", "",
                    format("the library runs %s, the fastest here on %d of %d tasks", picked.name,
                           fastest, taskCount));
        return;
    }
    // Reached only after at least one lost task, so some entry of wins is above 0. On a tie
    // max_element gives the first, the kernel that comes earlier in the list.
    const size_t rival =
        static_cast<size_t>(std::max_element(wins.begin(), wins.end()) - wins.begin());
    report->add(Status::kWarn, "kernels.choice", "",
                format("the library runs %s, but %s is faster here on %d of %d tasks", picked.name,
                       kernels[rival]->name, wins[rival], taskCount));
}

void checkKernels(const Options& options, Report* report) {
    const Kernels kernels = runnableKernels();
    report->add(
        Status::kOk, "kernels.variants", "",
        kernelNames(kernels) + "; the library runs " + jov::resampler::preferredKernel().name);
    std::vector<std::string> broken;
    checkIdentical(kernels, options.quick ? 4 : 32, report, &broken);
    // The budget is spent per kernel and task, so a full run takes at least 30 ms times the number
    // of kernels times the number of tasks.
    const std::vector<TaskTimes> times = checkTimes(kernels, options.quick ? 0.0 : 30.0, report);
    checkChoice(kernels, jov::resampler::preferredKernel(), times, broken, report);
}

}  // namespace jovcheck
