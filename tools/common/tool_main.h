// A tool's main body, run so that what it doesn't handle still ends in a clear
// error: std::bad_alloc when memory runs out, std::system_error when a thread
// can't be started. Uncaught, either would abort the process (std::terminate)
// without running a destructor, leaving behind what they clean up (the
// converter's temporary file); caught here, the stack unwinds first.
#ifndef JOV_TOOLS_COMMON_TOOL_MAIN_H
#define JOV_TOOLS_COMMON_TOOL_MAIN_H

#include <exception>
#include <new>

namespace jovtools {

// "PROGRAM: out of memory" or "PROGRAM: WHAT" on standard error.
void reportUncaught(const char* program, const std::exception* error);

// body() as the tool's exit status; `failureStatus` after an exception.
template <typename Body>
int runToolMain(const char* program, int failureStatus, Body body) {
    try {
        return body();
    } catch (const std::exception& error) {
        reportUncaught(program, &error);
        return failureStatus;
    }
}

}  // namespace jovtools

#endif  // JOV_TOOLS_COMMON_TOOL_MAIN_H
