// A check of the instruction counter against loops of known length, run
// before any measurement: a counter that is off by anything makes every
// figure after it wrong.
#ifndef JOV_BENCH_ARM_COUNTER_CHECK_H
#define JOV_BENCH_ARM_COUNTER_CHECK_H

#include "insn_counter.h"

namespace jovarm {

// Counts three loops (core only; one NEON instruction per pass; one VFP
// instruction per pass) at two lengths each, and compares the difference with
// the loops' exact instruction counts. Prints what differs to stderr, and a
// one-line summary to stdout when `verbose`. True when everything matches.
bool checkCounter(InsnCounter& counter, bool verbose);

}  // namespace jovarm

#endif  // JOV_BENCH_ARM_COUNTER_CHECK_H
