// What the dumps show after the events that matter, one scenario per row:
// each counter the scenario moves (by exactly that much, the others not at
// all), the dump's line for it, and the lines of the state it leaves.
#include <errno.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adspd/adspd_counters.h"
#include "adspd/adspd_state.h"
#include "adspd_fake/fake_adspd.h"
#include "common/builtin_paths.h"
#include "common/pacing.h"
#include "dump/dump_capture.h"
#include "echo/echo_counters.h"
#include "echo/echo_state.h"
#include "fifo/fifo_counters.h"
#include "jov_adspd.h"
#include "jov_dump.h"
#include "jov_echo_control.h"
#include "logpoint/log_point_inspector.h"
#include "logpoint/logpoint_counters.h"
#include "sensor_sim/simulated_sensor.h"
#include "speaker/ramp_fixture.h"
#include "speaker/speaker_counters.h"
#include "speaker/speaker_dump.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace jovtest {
namespace {

// The dump a scenario ends with, and the values of the counters it shows
// before the scenario began and when the dump was taken.
struct Outcome {
    std::string dump;
    CounterValues before;
    CounterValues after;
};

class DumpScenarios;

struct Scenario {
    const char* name;
    std::function<Outcome(DumpScenarios&)> run;
    CounterValues changes;           // counters the scenario moves, and by how much
    std::vector<std::string> lines;  // lines of the state it leaves
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class DumpScenarios : public RampTest, public ::testing::WithParamInterface<Scenario> {
protected:
    void SetUp() override {
        RampTest::SetUp();
        jov::overrideBuiltinPathForTest(jov::BuiltinPath::kAdspdSocket, socketPath().c_str());
    }
    void TearDown() override {
        adspd_disconnect();
        jov::echo::resetForTest();
        jov::overrideBuiltinPathForTest(jov::BuiltinPath::kAdspdSocket, nullptr);
        RampTest::TearDown();
    }

public:
    std::string socketPath() const { return mFiles.file("adspdsock"); }
    std::string file(const std::string& name) const { return mFiles.file(name); }
    using RampTest::helper;
    using RampTest::makeHelper;
    using RampTest::rampThreadsEnded;
    using RampTest::setClock;

private:
    TempDir mFiles;
};

CounterValues zeroed(CounterValues values) {
    for (auto& entry : values) entry.second = 0;
    return values;
}

// Pushes 320 samples, reads 160, then blocks twice for 1000 samples that
// never come.
Outcome fifoWhoseBlockingReadTimedOutTwice(DumpScenarios&) {
    jov::setPaceDivisorForTest(50);  // one-second waits of 20 ms
    AudioFifo* fifo = audiofifo_init();
    std::vector<short> samples(1000, 7);
    audiofifo_push(fifo, samples.data(), 320);
    EXPECT_EQ(audiofifo_read(fifo, samples.data(), 160), 160u);
    EXPECT_EQ(audiofifo_blocking_read(fifo, samples.data(), 1000), 0u);
    EXPECT_EQ(audiofifo_blocking_read(fifo, samples.data(), 1000), 0u);
    Outcome outcome;
    outcome.after = counterValues(*jov::fifo::fifoTable().find(fifo), jov::fifo::kFifoCountNames);
    outcome.before = zeroed(outcome.after);
    outcome.dump = captureDump([fifo](int fd) { return audiofifo_dump(fifo, fd); }).text;
    audiofifo_close(fifo);
    return outcome;
}

// A file in a folder that doesn't exist: the first block starts a writer that
// fails to open it, and the five blocks after that are dropped.
constexpr unsigned kBlockBytes = 1920;
Outcome loggerOnADeniedPathThatDroppedFiveBlocks(DumpScenarios& test) {
    const std::string path = test.file("no/such/dir/out.raw");
    const std::vector<char> block(kBlockBytes, 1);
    LogPoint* logger = logpoint_init();
    logpoint_set_filename(logger, path.c_str());
    logpoint_log_data(logger, block.data(), kBlockBytes);
    jov::logpoint::LoggerTable::Counters& counters = *jov::logpoint::loggerTable().find(logger);
    EXPECT_TRUE(eventually(
        [&] {
            return counters.get(jov::logpoint::LoggerCount::kFailedOpens) == 1 &&
                   !LogPointInspector::isRunning(*logger);
        },
        10000));
    for (int i = 0; i < 5; ++i) logpoint_log_data(logger, block.data(), kBlockBytes);
    Outcome outcome;
    outcome.after = counterValues(counters, jov::logpoint::kLoggerCountNames);
    outcome.before = zeroed(outcome.after);
    outcome.dump = captureDump([logger](int fd) { return logpoint_dump(logger, fd); }).text;
    logpoint_close(logger);
    return outcome;
}

// A ringtone at full volume without earpiece use starts a ramp that waits for
// the sensor's first report; "nothing near" cancels it.
Outcome rampCancelledByAFarReport(DumpScenarios& test) {
    const auto values = [] {
        return counterValues(jov::speaker::speakerCounters(), jov::speaker::kSpeakerCountNames);
    };
    jov::setPaceDivisorForTest(50);
    Outcome outcome;
    outcome.before = values();
    test.makeHelper();
    test.setClock(100);
    test.helper().speakerOn(15, JovSpeakerHelper::RINGTONE);
    EXPECT_TRUE(sensor_sim::waitForProximityEnabled(std::chrono::seconds(10)));
    EXPECT_EQ(sensor_sim::deliverEvents({sensor_sim::proximityEvent(100.0f)}), 1);
    EXPECT_TRUE(eventually([&] { return !test.helper().get(&TestHelper::mRampActive); }, 10000));
    EXPECT_TRUE(test.rampThreadsEnded());
    outcome.after = values();
    outcome.dump =
        captureDump([&](int fd) { return jov::speaker::dumpHelper(&test.helper(), fd); }).text;
    return outcome;
}

void ignoreKeyValue(int, int32_t, int32_t) {}
void ignoreDisconnect() {}
adspd_callbacks daemonCallbacks() {
    adspd_callbacks callbacks = {};
    callbacks.key_value_cb = ignoreKeyValue;
    callbacks.disconnect_cb = ignoreDisconnect;
    return callbacks;
}

// The daemon hangs up as a request reaches it; a request made before the
// client connects again fails; then the client connects again.
Outcome daemonThatDroppedMidCall(DumpScenarios& test) {
    const auto values = [] {
        return counterValues(jov::adspd::adspdCounters(), jov::adspd::kAdspdCountNames);
    };
    static const adspd_callbacks callbacks = daemonCallbacks();
    jovfake::FakeAdspd daemon(test.socketPath());
    Outcome outcome;
    outcome.before = values();
    EXPECT_EQ(adspd_connect_ver(ADSPD_LIB_VERSION, &callbacks), 0);
    daemon.hangUpOnMessage(1);
    EXPECT_EQ(adspd_key_value(2, 1), 0);  // sent; no answer comes
    EXPECT_TRUE(eventually([] { return jov::gAdspdSocket.load() < 0; }, 10000));
    // The drop took the callback table with the connection.
    EXPECT_EQ(adspd_key_value(2, 0), -EINVAL);
    EXPECT_EQ(adspd_connect_ver(ADSPD_LIB_VERSION, &callbacks), 0);
    EXPECT_TRUE(eventually([] { return jov::gRecvStarted.load(); }, 10000));
    outcome.after = values();
    outcome.dump = captureDump(adspd_dump).text;
    adspd_disconnect();
    return outcome;
}

// The amplifier's card has none of the echo reference's controls, and no
// daemon listens: switching the reference on and off again both fail.
Outcome echoReferenceOnACardWithoutItsControls(DumpScenarios&) {
    const auto values = [] {
        return counterValues(jov::echo::echoCounters(), jov::echo::kEchoCountNames);
    };
    Outcome outcome;
    outcome.before = values();
    set_echo_control(2, 1);
    set_echo_control(2, 0);
    outcome.after = values();
    outcome.dump = captureDump(echo_control_dump).text;
    return outcome;
}

const Scenario kScenarios[] = {
    {"FifoWhoseBlockingReadTimedOutTwice",
     fifoWhoseBlockingReadTimedOutTwice,
     {{"pushes", 1},
      {"reads", 1},
      {"samples in", 320},
      {"samples out", 160},
      {"blocking reads timed out", 2}},
     {"  input: 8000 Hz, 1 channel\n", "  queued samples: 160\n", "  queued chunks: 1\n",
      "  high-water mark: 1000\n"}},
    {"LoggerOnADeniedPathThatDroppedFiveBlocks",
     loggerOnADeniedPathThatDroppedFiveBlocks,
     {{"blocks queued", 1},
      {"bytes queued", kBlockBytes},
      {"failed opens", 1},
      {"blocks dropped (no file)", 5}},
     {"  writer: held (the file failed to open)\n", "  format: raw\n", "  queued blocks: 1\n",
      "  queued bytes: 1920\n", "  dropped while held: 5\n"}},
    {"RampCancelledByAFarReport",
     rampCancelledByAFarReport,
     {{"ramps started", 1},
      {"ramps cancelled", 1},
      {"ramps cancelled by a far report", 1},
      {"sensor reports", 1}},
     {"  gain path: hardware gain control\n", "  use case: RINGTONE\n", "  speaker on: yes\n",
      "  ramp active: no\n", "  ringtone ramp: yes\n", "  ramp attenuation: 0\n",
      "  proximity sensor: disabled\n", "  sensor listener: none\n"}},
    {"DaemonThatDroppedMidCall",
     daemonThatDroppedMidCall,
     {{"connects", 2},
      {"drops by the daemon", 1},
      {"reconnects", 1},
      {"requests sent", 1},
      {"requests failed", 1},
      {"failed -EINVAL", 1}},
     {"  receive thread: yes\n", "  callbacks: yes\n", "  deferred request: none\n"}},
    {"EchoReferenceOnACardWithoutItsControls",
     echoReferenceOnACardWithoutItsControls,
     {{"enables", 1}, {"disables", 1}, {"failures", 2}},
     {"  mixer: open\n", "  loopback playback: closed\n", "  loopback capture: closed\n",
      "  daemon connected: no\n"}},
};

TEST_P(DumpScenarios, CountersAndStateShowInTheDump) {
    const Scenario& scenario = GetParam();
    const Outcome outcome = scenario.run(*this);
    ASSERT_FALSE(outcome.after.empty());
    for (const auto& counter : outcome.after) {
        const std::string& name = counter.first;
        const auto change = scenario.changes.find(name);
        const uint64_t expected = change != scenario.changes.end() ? change->second : 0;
        EXPECT_EQ(counter.second - outcome.before.at(name), expected) << name;
        EXPECT_NE(outcome.dump.find(fieldLine(name, std::to_string(counter.second))),
                  std::string::npos)
            << name << " in\n"
            << outcome.dump;
    }
    for (const auto& change : scenario.changes) {
        EXPECT_EQ(outcome.after.count(change.first), 1u) << change.first;
    }
    for (const std::string& line : scenario.lines) {
        EXPECT_NE(outcome.dump.find(line), std::string::npos) << line << "in\n" << outcome.dump;
    }
    EXPECT_EQ(outcome.dump.find("busy"), std::string::npos) << outcome.dump;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, DumpScenarios, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace jovtest
