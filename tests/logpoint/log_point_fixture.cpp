/*
 * Gives each test a default directory inside its own temporary directory, an empty log, and
 * helpers to poll, make data and count log entries. A logger is named after SetUp() has set the
 * override, which lasts until TearDown() clears it.
 */
#include "logpoint/log_point_fixture.h"

#include <chrono>
#include <thread>

#include "common/builtin_paths.h"
#include "support/log_capture.h"

namespace jovtest {

void LogPointTest::SetUp() {
    mDebugDir = mTemp.file("debug");
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kDebugDir, mDebugDir.c_str());
    clearLog();
}

void LogPointTest::TearDown() {
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kDebugDir, nullptr);
}

bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string patternBytes(size_t length, unsigned seed) {
    std::string bytes(length, '\0');
    unsigned state = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        // Keeps bits 23 to 30 of the state. Unsigned overflow wraps, so a given length and seed
        // give the same bytes on each run.
        bytes[i] = static_cast<char>(state >> 23);
    }
    return bytes;
}

int countLoggedStartingWith(const std::string& prefix) {
    int n = 0;
    for (const std::string& text : loggedTexts(kTag)) {
        if (text.compare(0, prefix.size(), prefix) == 0) ++n;
    }
    return n;
}

}  // namespace jovtest
