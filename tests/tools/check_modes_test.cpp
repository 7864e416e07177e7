// The two modes of jovaudio-check on the simulated phone: read-only changes
// nothing anywhere (the stand-ins record every write, stream, enabling and
// byte sent), and --write changes nothing that stays.
#include <dirent.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "checks.h"
#include "common/sound_card.h"
#include "host/simulated_phone.h"
#include "jov_adspd.h"
#include "sensor_sim/simulated_sensor.h"
#include "speaker/proximity_sensor.h"
#include "tinyalsa_test.h"
#include "tools/check_fixture.h"

namespace jovtest {
namespace {

using jovcheck::Result;
using jovcheck::Status;
using tinyalsa_test::EventKind;

// Every control of the simulated phone's card with its values.
std::map<std::string, std::vector<int>> cardValues() {
    std::map<std::string, std::vector<int>> values;
    for (const char* name :
         {"NXP VolumeL", "NXP VolumeR", "NXP ModeL", "NXP ModeR", "Compress Playback 9 Volume",
          "EC_REF_16k Port Config PRI_MI2S_RX", "PRI_MI2S_RX Port Mixer QUAT_MI2S_TX",
          "Primary MI2S SampleRate", "Mic Bias3 Enable"}) {
        values[name] = tinyalsa_test::controlValues(jov::kSoundCard, name);
        EXPECT_FALSE(values[name].empty()) << name;
    }
    return values;
}

std::multiset<EventKind> eventKinds() {
    std::multiset<EventKind> kinds;
    for (const tinyalsa_test::Event& e : tinyalsa_test::events()) kinds.insert(e.kind);
    return kinds;
}

int entries(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return -1;
    int count = 0;
    while (const dirent* e = readdir(dir)) count += e->d_name[0] == '.' ? 0 : 1;
    closedir(dir);
    return count;
}

// The checks that do not depend on this machine's speed, all ok on the phone.
void expectEveryCheckOk(const jovcheck::Report& report, bool write) {
    std::set<std::string> names;
    for (const Result& r : report.results()) {
        names.insert(r.check);
        if (r.check.rfind("kernels.", 0) == 0 && r.check != "kernels.identical") continue;
        EXPECT_EQ(r.status, Status::kOk) << r.check << " " << r.subject << ": " << r.reason;
    }
    std::set<std::string> expected = {"kernels.variants", "kernels.identical", "kernels.time",
                                      "kernels.choice",   "card.list",         "speaker.detection",
                                      "echo.control",     "echo.loopback",     "sensor.proximity",
                                      "sensor.event",     "daemon.socket",     "daemon.connect",
                                      "logger.folder"};
    if (write) expected.insert({"card.write", "echo.stream", "daemon.key_value"});
    EXPECT_EQ(names, expected);
}

using CheckModes = CheckTest;

TEST_F(CheckModes, ReadOnlyRunWritesNothing) {
    jovcheck::ProximityResponder sensor(jov::speaker::kFarDistance);
    const auto before = cardValues();
    const jovcheck::Report report = run(allChecks);

    expectEveryCheckOk(report, false);
    EXPECT_EQ(jovcheck::exitStatus(report), 0);
    // Mixers opened and closed, nothing else done to the card.
    const std::multiset<EventKind> kinds = eventKinds();
    EXPECT_EQ(kinds.count(EventKind::kMixerOpen), kinds.count(EventKind::kMixerClose));
    EXPECT_EQ(kinds.size(),
              kinds.count(EventKind::kMixerOpen) + kinds.count(EventKind::kMixerClose));
    EXPECT_EQ(cardValues(), before);
    // The daemon was connected to (counted when its thread accepts) and sent
    // nothing.
    EXPECT_TRUE(mDaemon->waitForConnections(1));
    EXPECT_EQ(mDaemon->connections(), 1);
    EXPECT_TRUE(mDaemon->waitForClientGone());
    EXPECT_EQ(mDaemon->received(), "");
    // The sensor was enabled and disabled again; the folder stays empty.
    EXPECT_EQ(sensor_sim::stats().enableCalls, 1);
    EXPECT_EQ(sensor_sim::stats().disableCalls, 1);
    EXPECT_EQ(entries(debugDir()), 0);
}

TEST_F(CheckModes, WriteRunLeavesTheCardAsItWas) {
    jovcheck::ProximityResponder sensor(jov::speaker::kFarDistance);
    const auto before = cardValues();
    const jovcheck::Report report = run(allChecks, /*write=*/true);

    expectEveryCheckOk(report, true);
    EXPECT_EQ(cardValues(), before);
    // Every control the library writes, written once with what it held, in
    // the form the library writes it; the I2S rate, only read, not at all.
    for (const auto& control : before) {
        const auto writes = tinyalsa_test::writesTo(jov::kSoundCard, control.first);
        if (control.first == "Primary MI2S SampleRate") {
            EXPECT_TRUE(writes.empty());
        } else {
            EXPECT_EQ(writes, std::vector<std::vector<int>>({control.second})) << control.first;
        }
    }
    EXPECT_EQ(report.of("card.write").size(), 8u);
    // The loopback: playback then capture opened with the echo control's
    // configuration at the I2S rate, never started, both closed.
    std::vector<tinyalsa_test::Event> opens;
    int closes = 0;
    for (const tinyalsa_test::Event& e : tinyalsa_test::events()) {
        EXPECT_NE(e.kind, EventKind::kPcmStart);
        if (e.kind == EventKind::kPcmOpen) opens.push_back(e);
        closes += e.kind == EventKind::kPcmClose ? 1 : 0;
    }
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].flags, static_cast<unsigned>(PCM_OUT));
    EXPECT_EQ(opens[1].flags, static_cast<unsigned>(PCM_IN));
    for (const tinyalsa_test::Event& open : opens) {
        EXPECT_EQ(open.device, 63u);
        EXPECT_EQ(open.result, 1);
        EXPECT_EQ(open.config.rate, 48000u);
        EXPECT_EQ(open.config.channels, 2u);
        EXPECT_EQ(open.config.period_size, 256u);
        EXPECT_EQ(open.config.period_count, 4u);
    }
    EXPECT_EQ(closes, 2);
    // One key/value request: echo control off.
    const std::vector<jovfake::AdspdMessage> messages = mDaemon->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].command, ADSPD_CMD_KEY_VALUE);
    EXPECT_EQ(messages[0].payload, jovfake::be32(2) + jovfake::be32(0));
    EXPECT_EQ(entries(debugDir()), 0);
}

TEST_F(CheckModes, ExitStatusIsOneWhenAnythingFailed) {
    stopDaemon();
    jovcheck::ProximityResponder sensor(jov::speaker::kFarDistance);
    const jovcheck::Report report = run(allChecks);
    EXPECT_EQ(only(report, "daemon.socket").status, Status::kFail);
    EXPECT_EQ(report.count(Status::kFail), 1);
    EXPECT_EQ(jovcheck::exitStatus(report), 1);
}

}  // namespace
}  // namespace jovtest
