/*
 * Takes the place of the platform's log print function and stores each message, with its priority
 * and tag, in one list that the query functions search. gLock guards that list on every access, so
 * other threads may log while a test reads. Entries keep their arrival order and stay visible
 * until clearLog(), so a test that counts messages clears the list first.
 */
#include "support/log_capture.h"

#include <android/log.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "support/harness_scope.h"

namespace jovtest {
namespace {

std::mutex gLock;
// Built on first use, so a message logged during another file's static initialisation still finds
// a constructed list. Callers hold gLock.
std::vector<LogEntry>& entries() {
    static std::vector<LogEntry> all;
    return all;
}
std::atomic<bool> gEcho{true};

}  // namespace

std::vector<LogEntry> loggedEntries() {
    std::lock_guard<std::mutex> lock(gLock);
    return entries();
}

void clearLog() {
    std::lock_guard<std::mutex> lock(gLock);
    entries().clear();
}

int countLogged(const std::string& tag, const std::string& text, int priority) {
    std::lock_guard<std::mutex> lock(gLock);
    int n = 0;
    for (const LogEntry& e : entries()) {
        if (e.tag == tag && e.text == text && (priority < 0 || e.priority == priority)) ++n;
    }
    return n;
}

bool loggedContaining(const std::string& tag, const std::string& fragment) {
    std::lock_guard<std::mutex> lock(gLock);
    for (const LogEntry& e : entries()) {
        if (e.tag == tag && e.text.find(fragment) != std::string::npos) return true;
    }
    return false;
}

std::vector<std::string> loggedTexts(const std::string& tag) {
    std::lock_guard<std::mutex> lock(gLock);
    std::vector<std::string> texts;
    for (const LogEntry& e : entries()) {
        if (e.tag == tag) texts.push_back(e.text);
    }
    return texts;
}

void setLogEcho(bool echo) { gEcho.store(echo); }

}  // namespace jovtest

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
    // The capture's allocations are the harness's, not the library's.
    jovtest::HarnessScope harness;
    // vsnprintf keeps at most 4095 characters and the terminator; a longer message is stored and
    // echoed cut short.
    char text[4096];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    {
        std::lock_guard<std::mutex> lock(jovtest::gLock);
        jovtest::entries().push_back({prio, tag != nullptr ? tag : "", text});
    }
    if (jovtest::gEcho.load()) fprintf(stderr, "[log %d %s] %s\n", prio, tag, text);
    return 1;
}
