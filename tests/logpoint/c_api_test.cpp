// The flat C interface: every function with a null logger, and a round trip
// through them, also from a C translation unit.
#include <gtest/gtest.h>

#include <string>

#include "logpoint/log_point_fixture.h"
#include "support/log_capture.h"

// Defined in a C source file; C linkage keeps the name unmangled so that the linker finds it.
extern "C" int logpointRoundTripFromC(const char* path);

namespace jovtest {
namespace {

class CApiTest : public LogPointTest {};

TEST_F(CApiTest, EveryFunctionIgnoresANullLogger) {
    struct Call {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so calls with different
        // signatures fit in one table.
        void (*call)();
    };
    const Call calls[] = {
        {"logpoint_set_filename", [] { logpoint_set_filename(nullptr, "/tmp/x.raw"); }},
        {"logpoint_set_file_with_timestamp",
         [] { logpoint_set_file_with_timestamp(nullptr, "rx_", ".wav"); }},
        {"logpoint_set_wave_header_info", [] { logpoint_set_wave_header_info(nullptr, 8000, 1); }},
        {"logpoint_log_data", [] { logpoint_log_data(nullptr, "abc", 3); }},
        {"getFilename", [] { EXPECT_EQ(getFilename(nullptr), nullptr); }},
        {"logpoint_close", [] { logpoint_close(nullptr); }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        c.call();
    }
    // The null logger must be ignored silently, without a log entry.
    EXPECT_TRUE(loggedEntries().empty());
}

TEST_F(CApiTest, RoundTripThroughTheFlatFunctions) {
    LogPoint* logger = logpoint_init();
    ASSERT_NE(logger, nullptr);
    EXPECT_STREQ(getFilename(logger), "");
    logpoint_set_filename(logger, "flat.raw");
    const std::string path = debugDir() + "/flat.raw";
    EXPECT_EQ(std::string(getFilename(logger)), path);
    logpoint_log_data(logger, "0123456789", 10);
    // Closing comes before the file is read, since logged blocks go through a queue before they
    // reach the file.
    logpoint_close(logger);
    EXPECT_EQ(readFile(path), "0123456789");
}

TEST_F(CApiTest, CallableFromC) {
    const std::string path = file("from-c.wav");
    ASSERT_EQ(logpointRoundTripFromC(path.c_str()), 0);
    const std::string contents = readFile(path);
    // A WAV header of 44 bytes and four samples of 2 bytes.
    ASSERT_EQ(contents.size(), 44u + 8u);
    EXPECT_EQ(contents.substr(0, 4), "RIFF");
    // The samples 1 to 4 are stored low byte first. The explicit length 8 is needed because the
    // literal contains zero bytes, and the string would otherwise end at the first of them.
    EXPECT_EQ(contents.substr(44), std::string("\x01\x00\x02\x00\x03\x00\x04\x00", 8));
}

}  // namespace
}  // namespace jovtest
