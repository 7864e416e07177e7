// The outcome of jovaudio-check: one result per check, each ok, warn or
// fail with its reason, written as text lines or as one JSON document.
#ifndef JOV_TOOLS_CHECK_REPORT_H
#define JOV_TOOLS_CHECK_REPORT_H

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace jovcheck {

enum class Status { kOk, kWarn, kFail };

// "ok", "warn" or "fail".
const char* statusText(Status status);

struct Result {
    std::string check;    // e.g. "speaker.detection"
    std::string subject;  // what of it, e.g. a control's name; may be empty
    Status status;
    std::string reason;
    // Measured figures, for scripts (JSON only), e.g. ("avx2", 4.2).
    std::vector<std::pair<std::string, double>> figures;
};

class Report {
public:
    Result& add(Status status, std::string check, std::string subject, std::string reason);

    const std::vector<Result>& results() const { return mResults; }
    int count(Status status) const;
    // The results of one check, in order.
    std::vector<Result> of(const std::string& check) const;

private:
    std::vector<Result> mResults;
};

// The header line, one line per result and the summary line.
void writeText(const Report& report, const std::string& heading, FILE* out);
// One JSON object: "heading", "checks" (one object per result) and "summary".
void writeJson(const Report& report, const std::string& heading, FILE* out);

// 0 when no check failed, else 1.
int exitStatus(const Report& report);

// The exit status when the report (or the usage) couldn't be written, or
// made: memory ran out.
constexpr int kExitUnwritten = 3;

// A text the library logs, as a reason quotes it: in double quotes, without
// the indentation some texts have.
std::string quoted(const std::string& text);

// printf into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace jovcheck

#endif  // JOV_TOOLS_CHECK_REPORT_H
