#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>

namespace jovcheck {
namespace {

// The length of the well-formed UTF-8 sequence at text[i], with its code point
// in *codePoint; 0 when the bytes there are none: a stray continuation byte,
// a sequence cut short (a card name the kernel cut at a fixed length of
// bytes), an overlong form, a surrogate or a value past U+10FFFF.
size_t utf8SequenceAt(const std::string& text, size_t i, uint32_t* codePoint) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    // The lead byte's marker bits, the sequence's length and the smallest code
    // point that length may carry.
    struct Form {
        unsigned char mask;
        unsigned char marker;
        size_t length;
        uint32_t least;
    };
    static constexpr Form kForms[] = {
        {0xe0, 0xc0, 2, 0x80}, {0xf0, 0xe0, 3, 0x800}, {0xf8, 0xf0, 4, 0x10000}};
    const Form* form = nullptr;
    for (const Form& f : kForms) {
        if ((lead & f.mask) == f.marker) form = &f;
    }
    if (form == nullptr) return 0;
    const size_t length = form->length;
    uint32_t value = lead & static_cast<unsigned char>(~form->mask);
    if (text.size() - i < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xc0) != 0x80) return 0;
        value = value << 6 | (next & 0x3fu);
    }
    if (value < form->least || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
    *codePoint = value;
    return length;
}

// C0 controls, DEL and the C1 controls: a terminal acts on them (ESC starts an
// escape sequence, CR and BS overwrite the line, U+009B is CSI).
bool isControl(uint32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7f && codePoint < 0xa0);
}

// Device names and values come from the device (a USB device's maker chooses
// its name): printed as they are except for controls, shown as \xNN (C0, DEL)
// or \uNNNN (C1), and bytes that are no UTF-8, shown as \xNN.
std::string terminalText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        uint32_t codePoint = 0;
        const size_t length = utf8SequenceAt(text, i, &codePoint);
        if (length == 0) {
            out += format("\\x%02x", static_cast<unsigned char>(text[i]));
            i += 1;
            continue;
        }
        if (!isControl(codePoint)) {
            out.append(text, i, length);
        } else if (codePoint < 0x80) {
            out += format("\\x%02x", codePoint);
        } else {
            out += format("\\u%04x", codePoint);
        }
        i += length;
    }
    return out;
}

// A JSON string, always valid UTF-8: bytes that are no UTF-8 become U+FFFD,
// controls are escaped.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        uint32_t codePoint = 0;
        const size_t length = utf8SequenceAt(text, i, &codePoint);
        if (length == 0) {
            out += "\\ufffd";
            i += 1;
            continue;
        }
        if (codePoint == '"' || codePoint == '\\') {
            out += '\\';
            out += static_cast<char>(codePoint);
        } else if (isControl(codePoint)) {
            out += format("\\u%04x", codePoint);
        } else {
            out.append(text, i, length);
        }
        i += length;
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
    fprintf(out, "%s\n", terminalText(heading).c_str());
    for (const Result& r : report.results()) {
        const std::string subject = r.subject.empty() ? "" : terminalText(r.subject) + ": ";
        fprintf(out, "%-4s  %-17s  %s%s\n", statusText(r.status), r.check.c_str(), subject.c_str(),
                terminalText(r.reason).c_str());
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
