#include "tools/check_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include "adspd_fake/fake_adspd.h"
#include "checks.h"
#include "common/builtin_paths.h"
#include "common/pacing.h"
#include "host/simulated_phone.h"
#include "jov_adspd.h"
#include "sensor_sim/simulated_sensor.h"
#include "support/log_capture.h"
#include "tinyalsa_test.h"

namespace jovtest {

void CheckTest::SetUp() {
    clearLog();
    jovcheck::defineSimulatedPhone();
    writeFile(cardsFile(), jovcheck::kSimulatedCardList);
    ASSERT_EQ(mkdir(debugDir().c_str(), 0755), 0);
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kSoundCards, cardsFile().c_str());
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kDebugDir, debugDir().c_str());
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kAdspdSocket, socketPath().c_str());
    mDaemon = std::make_unique<jovfake::FakeAdspd>(socketPath());
    ASSERT_TRUE(mDaemon->listening());
    mDaemon->setResponder([](const jovfake::AdspdMessage& m) { return jovfake::okResponse(m); });
}

void CheckTest::TearDown() {
    // The library's client lets go of its connection while the daemon is still there, before the
    // paths are restored.
    adspd_disconnect();
    mDaemon.reset();
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kSoundCards, nullptr);
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kDebugDir, nullptr);
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kAdspdSocket, nullptr);
    jov::setPaceDivisorForTest(1);
    // Counted before the resets below, so a mixer, PCM or sensor queue left open fails the test
    // that left it.
    EXPECT_EQ(tinyalsa_test::openMixerCount(), 0);
    EXPECT_EQ(tinyalsa_test::openPcmCount(), 0);
    EXPECT_EQ(sensor_sim::stats().openQueues, 0);
    tinyalsa_test::reset();
    sensor_sim::reset();
    rmdir(debugDir().c_str());
}

jovcheck::Report CheckTest::run(Check check, bool write) {
    jovcheck::Options options;
    options.write = write;
    options.quick = true;
    jovcheck::Report report;
    check(options, &report);
    return report;
}

jovcheck::Report CheckTest::run(void (*check)(jovcheck::Report*)) {
    jovcheck::Report report;
    check(&report);
    return report;
}

void CheckTest::stopDaemon() {
    mDaemon.reset();
    // The result is ignored, so it doesn't matter whether the daemon has already removed its
    // socket file.
    unlink(socketPath().c_str());
}

jovcheck::Result only(const jovcheck::Report& report, const std::string& check,
                      const std::string& subject) {
    std::vector<jovcheck::Result> found;
    for (const jovcheck::Result& r : report.of(check)) {
        // An empty subject matches every result of the check, which works only where the check
        // reported a single one.
        if (subject.empty() || r.subject == subject) found.push_back(r);
    }
    if (found.size() != 1) {
        ADD_FAILURE() << found.size() << " results of " << check << " " << subject;
        // After the failure is recorded, a kFail result with an empty reason lets the caller go on
        // without indexing an empty vector.
        return jovcheck::Result{check, subject, jovcheck::Status::kFail, "", {}};
    }
    return found[0];
}

void allChecks(const jovcheck::Options& options, jovcheck::Report* report) {
    jovcheck::runChecks(options, report);
}

// Collects the texts between pairs of double quotes, in order: logs "a" or "b" gives a and b. A
// quote that is never closed adds nothing.
std::vector<std::string> quotedTexts(const std::string& reason) {
    std::vector<std::string> texts;
    size_t open = reason.find('"');
    while (open != std::string::npos) {
        const size_t close = reason.find('"', open + 1);
        if (close == std::string::npos) break;
        texts.push_back(reason.substr(open + 1, close - open - 1));
        // The search resumes after the closing quote; otherwise that quote would open the next
        // text.
        open = reason.find('"', close + 1);
    }
    return texts;
}

}  // namespace jovtest
