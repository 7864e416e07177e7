// Shared set-up of the jovaudio-check tests: the simulated phone as
// --simulate-phone defines it, its card list and the logger's folder in a
// temporary folder, the fake daemon on a socket there, the library's paths
// pointed at them; everything back afterwards.
#ifndef JOV_TESTS_TOOLS_CHECK_FIXTURE_H
#define JOV_TESTS_TOOLS_CHECK_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adspd_fake/fake_adspd.h"
#include "options.h"
#include "report.h"
#include "support/temp_dir.h"

namespace jovtest {

class CheckTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    using Check = void (*)(const jovcheck::Options&, jovcheck::Report*);
    // One group of checks, read-only or with --write.
    jovcheck::Report run(Check check, bool write = false);
    // One group of checks that has no mode.
    jovcheck::Report run(void (*check)(jovcheck::Report*));

    // The daemon stops listening and its socket goes.
    void stopDaemon();

    std::string debugDir() const { return mDir.file("debug"); }
    std::string cardsFile() const { return mDir.file("cards"); }
    std::string socketPath() const { return mDir.file("adspdsock"); }

    TempDir mDir;
    std::unique_ptr<jovfake::FakeAdspd> mDaemon;
};

// The one result of `check` for `subject` (any subject when empty); a test
// failure, and an empty result, unless there is exactly one.
jovcheck::Result only(const jovcheck::Report& report, const std::string& check,
                      const std::string& subject = std::string());

// The checks as one group, for run().
void allChecks(const jovcheck::Options& options, jovcheck::Report* report);

// The reason's quoted texts ("...") in order.
std::vector<std::string> quotedTexts(const std::string& reason);

}  // namespace jovtest

#endif  // JOV_TESTS_TOOLS_CHECK_FIXTURE_H
