// The write exercise of one mixer control (--write): its values written back
// as they are, in the form the library writes the control, and read again.
// Nothing changes on the card, so nothing can be heard; what it shows is that
// the control takes the library's writes.
#ifndef JOV_TOOLS_CHECK_CONTROL_EXERCISE_H
#define JOV_TOOLS_CHECK_CONTROL_EXERCISE_H

#include <string>

#include "report.h"

struct mixer_ctl;

namespace jovcheck {

// `count` 1: the library sets value 0 (mixer_ctl_set_value); more: it sets
// the first `count` values at once (mixer_ctl_set_array). Adds one
// card.write result for `name`. When a value reads back changed, the values
// read first are written again.
void exerciseControl(struct mixer_ctl* ctl, const char* name, unsigned count, Report* report);

// The system's text for a negated errno value, e.g. "Input/output error".
std::string errorText(int negatedErrno);

}  // namespace jovcheck

#endif  // JOV_TOOLS_CHECK_CONTROL_EXERCISE_H
