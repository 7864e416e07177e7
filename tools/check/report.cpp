#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

namespace jovcheck {
namespace {

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += format("\\u%04x", u);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// JSON has no infinities nor NaN.
std::string jsonNumber(double value) {
    return std::isfinite(value) ? format("%.6g", value) : "null";
}

}  // namespace

const char* statusText(Status status) {
    switch (status) {
        case Status::kOk:
            return "ok";
        case Status::kWarn:
            return "warn";
        case Status::kFail:
        default:
            return "fail";
    }
}

Result& Report::add(Status status, std::string check, std::string subject, std::string reason) {
    mResults.push_back(Result{std::move(check), std::move(subject), status, std::move(reason), {}});
    return mResults.back();
}

int Report::count(Status status) const {
    int n = 0;
    for (const Result& r : mResults) n += r.status == status ? 1 : 0;
    return n;
}

std::vector<Result> Report::of(const std::string& check) const {
    std::vector<Result> found;
    for (const Result& r : mResults) {
        if (r.check == check) found.push_back(r);
    }
    return found;
}

void writeText(const Report& report, const std::string& heading, FILE* out) {
    fprintf(out, "%s\n", heading.c_str());
    for (const Result& r : report.results()) {
        const std::string subject = r.subject.empty() ? "" : r.subject + ": ";
        fprintf(out, "%-4s  %-17s  %s%s\n", statusText(r.status), r.check.c_str(), subject.c_str(),
                r.reason.c_str());
    }
    fprintf(out, "summary: %d ok, %d warn, %d fail\n", report.count(Status::kOk),
            report.count(Status::kWarn), report.count(Status::kFail));
}

void writeJson(const Report& report, const std::string& heading, FILE* out) {
    fprintf(out, "{\"heading\": %s,\n \"checks\": [", jsonString(heading).c_str());
    const char* separator = "\n  ";
    for (const Result& r : report.results()) {
        fprintf(out, "%s{\"check\": %s, \"subject\": %s, \"status\": %s, \"reason\": %s", separator,
                jsonString(r.check).c_str(), jsonString(r.subject).c_str(),
                jsonString(statusText(r.status)).c_str(), jsonString(r.reason).c_str());
        if (!r.figures.empty()) {
            fprintf(out, ", \"figures\": {");
            for (size_t i = 0; i < r.figures.size(); ++i) {
                fprintf(out, "%s%s: %s", i == 0 ? "" : ", ", jsonString(r.figures[i].first).c_str(),
                        jsonNumber(r.figures[i].second).c_str());
            }
            fprintf(out, "}");
        }
        fprintf(out, "}");
        separator = ",\n  ";
    }
    fprintf(out, "],\n \"summary\": {\"ok\": %d, \"warn\": %d, \"fail\": %d}}\n",
            report.count(Status::kOk), report.count(Status::kWarn), report.count(Status::kFail));
}

std::string quoted(const std::string& text) {
    return "\"" + text.substr(std::min(text.find_first_not_of(' '), text.size())) + "\"";
}

int exitStatus(const Report& report) { return report.count(Status::kFail) == 0 ? 0 : 1; }

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    const int size = vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) vsnprintf(&text[0], text.size() + 1, fmt, again);
    va_end(again);
    return text;
}

}  // namespace jovcheck
