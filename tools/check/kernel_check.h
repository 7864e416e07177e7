// The resampling kernels on this CPU: every variant it runs against the
// portable kernel on a fixed random set, their speed on the benchmark's six
// tasks, and the one the library picks.
#ifndef JOV_TOOLS_CHECK_KERNEL_CHECK_H
#define JOV_TOOLS_CHECK_KERNEL_CHECK_H

#include <string>
#include <vector>

#include "options.h"
#include "report.h"
#include "resampler/kernels/resample_kernels.h"

namespace jovcheck {

using Kernels = std::vector<const jov::resampler::ResampleKernel*>;

// The variants this CPU runs, the portable one first (availableKernels()).
Kernels runnableKernels();

// kernels.identical, one result per variant after the first (the portable
// kernel, the reference): the same outputs and the same state after every
// frame, from its coefficient bank and through the gather path, for every
// common rate pair the FIFO converts, mono and stereo, over `frames`
// consecutive frames of random input each. Variants that differ are named in
// *broken.
void checkIdentical(const Kernels& kernels, int frames, Report* report,
                    std::vector<std::string>* broken);

struct TaskTimes {
    std::string task;
    std::vector<double> nsPerOutput;  // per kernel, in the order given
};

// kernels.time, one result per task: nanoseconds per output sample per
// channel of each kernel, the least of repeated runs of 16 frames for at
// least budgetMs (one run when 0).
std::vector<TaskTimes> checkTimes(const Kernels& kernels, double budgetMs, Report* report);

// kernels.choice: the library's pick among `kernels`, whether it is
// identical, and whether it is the fastest here (within 5 %) on at least half
// of the tasks. Without times (an empty list) only the first two.
void checkChoice(const Kernels& kernels, const jov::resampler::ResampleKernel& picked,
                 const std::vector<TaskTimes>& times, const std::vector<std::string>& broken,
                 Report* report);

// All of the above for this CPU and the library's own pick.
void checkKernels(const Options& options, Report* report);

}  // namespace jovcheck

#endif  // JOV_TOOLS_CHECK_KERNEL_CHECK_H
