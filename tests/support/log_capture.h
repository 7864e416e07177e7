// Captures what the library logs. The test executables define
// __android_log_print themselves (log_capture.cpp), which takes precedence over
// liblog's, so every message the library logs lands here as well as on stderr.
#ifndef JOV_TESTS_SUPPORT_LOG_CAPTURE_H
#define JOV_TESTS_SUPPORT_LOG_CAPTURE_H

#include <string>
#include <vector>

namespace jovtest {

struct LogEntry {
    int priority;
    std::string tag;
    std::string text;
};

// Every entry logged since the last clearLog().
std::vector<LogEntry> loggedEntries();
void clearLog();

// Number of entries with this tag and exactly this text (any priority when
// priority is -1).
int countLogged(const std::string& tag, const std::string& text, int priority = -1);

// True when an entry with this tag contains `fragment` in its text.
bool loggedContaining(const std::string& tag, const std::string& fragment);

// Entries of one tag, texts only, in order.
std::vector<std::string> loggedTexts(const std::string& tag);

// While true (the default), entries are echoed to stderr as well.
void setLogEcho(bool echo);

}  // namespace jovtest

#endif  // JOV_TESTS_SUPPORT_LOG_CAPTURE_H
