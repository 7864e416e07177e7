/*
 * Tests that a mixer control can be written without giving it a new setting: its present values
 * are read, written back unchanged and read again for comparison. Each run of exerciseControl adds
 * one result to the report, whether it stops at a failed read, a refused write or a mismatch, or
 * gets to the end.
 */
#include "control_exercise.h"

#include <tinyalsa/asoundlib.h>

#include <cstring>
#include <vector>

namespace jovcheck {
namespace {

// The largest error number the kernel returns.
constexpr int kMaxErrno = 4095;

// The values as text: "12" or "3, 3".
std::string valuesText(const std::vector<int>& values) {
    std::string text;
    for (const int v : values) text += (text.empty() ? "" : ", ") + std::to_string(v);
    return text;
}

// Reads the first `count` values; false (with the failure added) when one
// can't be read.
bool readValues(struct mixer_ctl* ctl, const char* name, unsigned count, std::vector<int>* values,
                Report* report) {
    values->clear();
    for (unsigned id = 0; id < count; ++id) {
        const int value = mixer_ctl_get_value(ctl, id);
        // Errors and values share one int, so only -4095 to -1 counts as a failure; a control
        // value of -5000 would be kept.
        if (isErrorCode(value)) {
            report->add(Status::kFail, "card.write", name,
                        format("value %u can't be read: %s", id, errorText(value).c_str()));
            return false;
        }
        values->push_back(value);
    }
    return true;
}

// Several values go in one call, a single one through the plain setter.
int writeValues(struct mixer_ctl* ctl, const std::vector<int>& values) {
    if (values.size() == 1) return mixer_ctl_set_value(ctl, 0, values[0]);
    return mixer_ctl_set_array(ctl, values.data(), values.size());
}

}  // namespace

bool isErrorCode(int result) { return result < 0 && result >= -kMaxErrno; }

std::string errorText(int negatedErrno) {
    // Negated only within the range: -INT_MIN does not exist.
    return isErrorCode(negatedErrno) ? strerror(-negatedErrno) : format("error %d", negatedErrno);
}

void exerciseControl(struct mixer_ctl* ctl, const char* name, unsigned count, Report* report) {
    std::vector<int> before;
    if (!readValues(ctl, name, count, &before, report)) return;
    const int written = writeValues(ctl, before);
    // Here any negative result is a refusal; one outside the errno range prints as "error -5000".
    if (written < 0) {
        report->add(Status::kFail, "card.write", name,
                    format("refuses the write of %s: %s", valuesText(before).c_str(),
                           errorText(written).c_str()));
        return;
    }
    std::vector<int> after;
    if (!readValues(ctl, name, count, &after, report)) return;
    // The control now holds something other than it did at the start, so the first values are
    // written once more before the failure is reported.
    if (after != before) {
        writeValues(ctl, before);
        report->add(Status::kFail, "card.write", name,
                    format("reads back %s after %s was written (written again)",
                           valuesText(after).c_str(), valuesText(before).c_str()));
        return;
    }
    report->add(Status::kOk, "card.write", name,
                format("takes its value%s %s written back as the library writes it",
                       count == 1 ? "" : "s", valuesText(before).c_str()));
}

}  // namespace jovcheck
