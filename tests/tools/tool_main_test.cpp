// What a tool's main body doesn't handle ends in its message and its failure
// status, after the stack has unwound.
#include "tool_main.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "support/temp_dir.h"

namespace jovtest {
namespace {

// Standard error of `run`, captured in a file.
template <typename Run>
std::string standardErrorOf(Run run) {
    // Points descriptor 2 at a file while `run` works. The first flush sends text buffered earlier
    // to the real standard error, the second gets the text of `run` into the file before the
    // descriptor is put back. `run` must not throw, or descriptor 2 would stay on the file.
    TempDir dir;
    fflush(stderr);
    const int saved = dup(2);
    const int file = open(dir.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 2);
    close(file);
    run();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    return readFile(dir.file("err"));
}

// Its destructor sets the flag, which shows that the stack was unwound.
struct Cleanup {
    bool* ran;
    ~Cleanup() { *ran = true; }
};

TEST(ToolMain, AnExceptionEndsInTheToolsMessageAfterUnwinding) {
    struct Row {
        const char* what;
        void (*raise)();
        const char* message;
    };
    const Row rows[] = {
        {"memory ran out", [] { throw std::bad_alloc(); }, "tool: out of memory\n"},
        {"no thread", [] { throw std::runtime_error("Resource temporarily unavailable"); },
         "tool: Resource temporarily unavailable\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        bool cleanedUp = false;
        int status = 0;
        const std::string err = standardErrorOf([&] {
            // Both rows throw, so the 7 comes from the handling of the exception, not from the
            // body's return of 0.
            status = jovtools::runToolMain("tool", 7, [&] {
                Cleanup cleanup{&cleanedUp};
                row.raise();
                return 0;
            });
        });
        EXPECT_EQ(status, 7);
        EXPECT_TRUE(cleanedUp);
        EXPECT_EQ(err, row.message);
    }
    // Without an exception the body's own result, 3, is passed on.
    EXPECT_EQ(jovtools::runToolMain("tool", 7, [] { return 3; }), 3);
}

}  // namespace
}  // namespace jovtest
