// The kernel checks of jovaudio-check: every variant of this CPU found
// identical, a variant that differs named with where, the six tasks timed,
// and the verdict on the library's pick.
#include <string>
#include <vector>

#include "kernel_check.h"
#include "resampler/kernels/resample_kernels.h"
#include "resampler/kernels/resample_portable.h"
#include "tools/check_fixture.h"

namespace jovtest {
namespace {

using jov::resampler::CoeffBank;
using jov::resampler::ResampleKernel;
using jovcheck::Kernels;
using jovcheck::Result;
using jovcheck::Status;

// Compares the variants this CPU can run with each other, so how much it covers depends on the
// machine it runs on.
TEST(KernelCheck, EveryVariantOfThisCpuIsIdentical) {
    const Kernels kernels = jovcheck::runnableKernels();
    jovcheck::Report report;
    std::vector<std::string> broken;
    jovcheck::checkIdentical(kernels, 4, &report, &broken);
    EXPECT_TRUE(broken.empty());
    for (const Result& r : report.results()) EXPECT_EQ(r.status, Status::kOk) << r.reason;
    // The kernel the others are compared with gets no result of its own: three kernels give two
    // results. With fewer than two kernels there is nothing to compare, yet one result is still
    // reported.
    EXPECT_EQ(report.results().size(), kernels.size() < 2 ? 1u : kernels.size() - 1);
}

// Variants with one fault each, built on the portable kernel.
int32_t lastOutputOffByOne(rate_convert_state* state, const CoeffBank*) {
    // Taken before the call, so that the change below lands in this call's output even if the
    // kernel moves the pointer in the state.
    int16_t* out = state->dst_left;
    const int32_t n = jov::resampler::resampleMonoPortable(state);
    // Flipping the lowest bit changes the sample by exactly one and can't overflow: 6 becomes 7,
    // and 32767 becomes 32766. The index needs n to be at least 1.
    out[n - 1] = static_cast<int16_t>(out[n - 1] ^ 1);
    return n;
}
// Right whenever a bank is passed, so the fault is found only if the check also runs each variant
// with a null bank.
int32_t wrongWithoutBank(rate_convert_state* state, const CoeffBank* bank) {
    int16_t* right = state->dst_right;
    const int32_t n = jov::resampler::resampleStereoPortable(state);
    if (bank == nullptr) right[0] = static_cast<int16_t>(right[0] + 1);
    return n;
}
// Returns the right samples and count but leaves a changed phase in the state, so comparing
// outputs alone would let it through.
int32_t wrongPhase(rate_convert_state* state, const CoeffBank*) {
    const int32_t n = jov::resampler::resampleMonoPortable(state);
    state->phase ^= 1;
    return n;
}
// mono and stereo drop the bank argument, which gives the portable functions the signature that
// ResampleKernel's pointers need.
int32_t mono(rate_convert_state* state, const CoeffBank*) {
    return jov::resampler::resampleMonoPortable(state);
}
int32_t stereo(rate_convert_state* state, const CoeffBank*) {
    return jov::resampler::resampleStereoPortable(state);
}

// Each faulty variant pairs one wrong function with one right one, so the reason must name the
// half that is wrong: no_bank passes as mono and is reported at stereo.
TEST(KernelCheck, AVariantThatDiffersIsNamedWithWhere) {
    const ResampleKernel offByOne{"off_by_one", lastOutputOffByOne, stereo, true};
    const ResampleKernel noBank{"no_bank", mono, wrongWithoutBank, true};
    const ResampleKernel phase{"phase", wrongPhase, stereo, false};
    // The first entry is the one the others are measured against. It must be a real kernel, and it
    // appears neither in broken nor among the results.
    const Kernels kernels = {jovcheck::runnableKernels()[0], &offByOne, &noBank, &phase};
    jovcheck::Report report;
    std::vector<std::string> broken;
    jovcheck::checkIdentical(kernels, 2, &report, &broken);
    EXPECT_EQ(broken, std::vector<std::string>({"off_by_one", "no_bank", "phase"}));
    // The first pair checked is 8000 -> 11025, mono first.
    EXPECT_EQ(only(report, "kernels.identical", "off_by_one")
                  .reason.rfind(
                      "differs from the portable kernel at 8000->11025 mono, frame 0: output ", 0),
              0u);
    // rfind with position 0 can match only at the very start, so 0 means that the reason begins
    // with this text. The sample values that follow are left open.
    EXPECT_EQ(only(report, "kernels.identical", "no_bank")
                  .reason.rfind(
                      "differs from the portable kernel at 8000->11025 stereo, frame 0 (without a "
                      "bank): output 0 (right) is ",
                      0),
              0u);
    // Compared whole, as a difference in the state is reported without any values.
    EXPECT_EQ(only(report, "kernels.identical", "phase").reason,
              "differs from the portable kernel at 8000->11025 mono, frame 0: its state after the "
              "frame differs");
    for (const Result& r : report.results()) EXPECT_EQ(r.status, Status::kFail);
}

TEST(KernelCheck, TimesEveryVariantOnTheSixTasks) {
    const Kernels kernels = jovcheck::runnableKernels();
    jovcheck::Report report;
    const std::vector<jovcheck::TaskTimes> times = jovcheck::checkTimes(kernels, 0.0, &report);
    ASSERT_EQ(times.size(), 6u);
    std::vector<std::string> tasks;
    for (const Result& r : report.results()) {
        tasks.push_back(r.subject);
        // The figures run parallel to kernels, one for each in the same order. The assertion stops
        // the test before the loop could index past a shorter list.
        ASSERT_EQ(r.figures.size(), kernels.size());
        for (size_t i = 0; i < kernels.size(); ++i) {
            EXPECT_EQ(r.figures[i].first, kernels[i]->name);
            EXPECT_GT(r.figures[i].second, 0.0);
        }
    }
    EXPECT_EQ(tasks, std::vector<std::string>({"8000->16000 mono", "16000->8000 mono",
                                               "48000->16000 mono", "16000->48000 mono",
                                               "44100->48000 stereo", "48000->44100 stereo"}));
}

// The times are handed in rather than measured, so the verdicts don't depend on the speed of this
// machine.
TEST(KernelCheck, ChoiceVerdicts) {
    const ResampleKernel a{"a", mono, stereo, false};
    const ResampleKernel b{"b", mono, stereo, false};
    const Kernels kernels = {&a, &b};
    // Makes one TaskTimes per pair, with a's time first and b's second to match the order of
    // kernels. {10, 5} is a task on which b takes half as long as a.
    auto tasks = [](const std::vector<std::pair<double, double>>& ab) {
        std::vector<jovcheck::TaskTimes> times;
        for (const auto& t : ab) times.push_back({"task", {t.first, t.second}});
        return times;
    };
    struct Case {
        const ResampleKernel* picked;
        std::vector<jovcheck::TaskTimes> times;
        std::vector<std::string> broken;
        Status status;
        const char* reason;
    };
    // The pick is ok while it is fastest on at least half of the tasks: 2 of 4 passes, 1 of 3
    // warns. A narrow lead, 9.6 against 10, counts as a full win. Without times only the pick is
    // named. A pick listed in broken fails even though it is fastest on its one task.
    const Case cases[] = {
        {&b,
         tasks({{10, 5}, {10, 5}, {10, 9.6}}),
         {},
         Status::kOk,
         "the library runs b, the fastest here on 3 of 3 tasks"},
        {&b,
         tasks({{10, 5}, {5, 10}, {5, 10}, {10, 5}}),
         {},
         Status::kOk,
         "the library runs b, the fastest here on 2 of 4 tasks"},
        {&b,
         tasks({{10, 5}, {5, 10}, {5, 10}}),
         {},
         Status::kWarn,
         "the library runs b, but a is faster here on 2 of 3 tasks"},
        {&b, {}, {}, Status::kOk, "the library runs b"},
        {&b,
         tasks({{10, 5}}),
         {"b"},
         Status::kFail,
         "the library runs b, which differs from the portable kernel here"},
    };
    for (const Case& c : cases) {
        jovcheck::Report report;
        jovcheck::checkChoice(kernels, *c.picked, c.times, c.broken, &report);
        const Result r = only(report, "kernels.choice");
        EXPECT_EQ(r.status, c.status) << c.reason;
        EXPECT_EQ(r.reason, c.reason);
    }
}

}  // namespace
}  // namespace jovtest
