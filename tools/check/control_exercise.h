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

// tinyalsa returns a control's value and its errors in one int. A negated
// errno value (-1 to -4095, the kernel's range of error numbers) is taken as
// an error; every other value, down to INT_MIN, is one the control holds.
bool isErrorCode(int result);

// The system's text for a negated errno value, e.g. "Input/output error";
// for any other int, "error " and the number.
std::string errorText(int negatedErrno);

}  // namespace jovcheck

#endif  // JOV_TOOLS_CHECK_CONTROL_EXERCISE_H
