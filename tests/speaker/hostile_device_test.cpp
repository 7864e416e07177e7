// The speaker helper on a device that hands it odd things: a card list that
// can't be read or holds odd bytes, amplifier controls of several values or
// of ranges that don't fit the trims, a card that refuses the writes, a
// proximity sensor that reads no number, and an event queue that the sensor
// service drops. Each environment ends in a clear log line (or is absorbed
// without loss), with no hang, no crash and no attenuation lifted early.
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "common/pacing.h"
#include "sensor_sim/simulated_sensor.h"
#include "speaker/ramp_fixture.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

constexpr const char* kProximityTag = "JovSpeakerHelperProximity";
// The ring and music tables' attenuation at step 15, where a ramp holds
// while the sensor is enabled.
constexpr int kHeldTrim = 26;

class HostileDeviceTest;

struct HostileDevice {
    const char* name;
    // The device: card list, controls, sensor (the amplifier card unless
    // this changes it).
    void (*arrange)(HostileDeviceTest& t);
    // What the audio module and the device then do.
    void (*act)(HostileDeviceTest& t);
    // The line it ends in (exactly, at least once); nullptr: absorbed, and
    // then nothing is logged at error priority.
    const char* tag;
    const char* logged;
    int priority;
    // What must hold afterwards.
    void (*check)(HostileDeviceTest& t);
};

void PrintTo(const HostileDevice& c, std::ostream* os) { *os << c.name; }

class HostileDeviceTest : public RampTest, public ::testing::WithParamInterface<HostileDevice> {
public:
    using Writes = std::vector<std::vector<int>>;
    using RampTest::helper;
    using SpeakerTest::installSoftwareCard;

    // Detection alone, on whatever card the row arranged.
    void detect() { mHelper = std::make_unique<TestHelper>(); }

    // Loudspeaker on at step 15 right after earpiece use, or for a ringtone
    // (which follows the first proximity report): a ramp that holds while
    // the sensor is enabled.
    void ordinaryRamp() {
        detect();
        earpieceUse(10.0, 12.0);
        setClock(14);
        helper().speakerOn(15, JovSpeakerHelper::MUSIC);
    }
    void ringtoneRamp() {
        detect();
        setClock(100);
        helper().speakerOn(15, JovSpeakerHelper::RINGTONE);
        ASSERT_TRUE(helper().get(&TestHelper::mRingtoneRamp));
        ASSERT_TRUE(sensor_sim::waitForProximityEnabled(std::chrono::seconds(10)));
    }

    // The ramp still runs, the sensor still enabled, and every trim written
    // so far, eight steps on, is at least the held one.
    void stillHolding() {
        const size_t now = trace().size();
        ASSERT_TRUE(waitUntil([now] { return trace().size() >= now + 8; }));
        EXPECT_TRUE(helper().get(&TestHelper::mRampActive));
        EXPECT_EQ(helper().get(&TestHelper::mSensorState), JovSpeakerHelper::SENSOR_ENABLED);
        for (const int trim : trace()) EXPECT_GE(trim, kHeldTrim);
        EXPECT_FALSE(loggedContaining(kTag, "cancelling ramp"));
        EXPECT_FALSE(loggedContaining(kTag, "all clear received"));
    }

    void undetected() {
        EXPECT_EQ(helper().mRampType, RAMP_UNKNOWN);
        EXPECT_FALSE(loggedContaining(kTag, "initialized successfully"));
        EXPECT_EQ(tinyalsa_test::openMixerCount(), 0);
        EXPECT_TRUE(tinyalsa_test::events().empty());
    }

    // The amplifier card with these volume controls instead of the usual.
    void amplifierVolume(unsigned count, int min, int max) {
        tinyalsa_test::reset();
        installAmplifierCard(/*dual=*/true);
        tinyalsa_test::addControl(0, kVolumeL, count, min, max);
        tinyalsa_test::addControl(0, kVolumeR, count, min, max);
    }
    // Every write to the left volume so far.
    static Writes leftWrites() { return writes(kVolumeL); }

    void writeCardList(const std::string& contents) { writeCards(contents); }
    std::string cardListPath() const { return mDir.file("cards"); }
};

float notANumber() { return std::numeric_limits<float>::quiet_NaN(); }

void noChange(HostileDeviceTest&) {}

const HostileDevice kEnvironments[] = {
    // The card list.
    {"CardListOpensButCantBeRead",
     [](HostileDeviceTest& t) {
         t.installSoftwareCard();
         ASSERT_EQ(0, std::remove(t.cardListPath().c_str()));
         ASSERT_EQ(0, mkdir(t.cardListPath().c_str(), 0700));  // reads fail with EISDIR
     },
     [](HostileDeviceTest& t) { t.detect(); }, kTag,
     "Cannot read /proc/asound/cards file to get sound card info", kError,
     [](HostileDeviceTest& t) { t.undetected(); }},
    // Control characters, cut multi-byte characters, a NUL, a marker cut
    // short as the kernel cuts long names: read as a list without the
    // amplifier.
    {"CardNamesWithOddBytes",
     [](HostileDeviceTest& t) {
         t.installSoftwareCard();
         t.writeCardList(std::string(" 0 [\x1b[31m\x7f\r\b\a ]: drv - name\xe2\x82\n") +
                         std::string(300, '\xff') + "\n 1 [x]: \xc3 - jov-tfa989\n" +
                         std::string(1, '\0') + " 2 [y]: no newline at the end");
     },
     [](HostileDeviceTest& t) { t.detect(); }, kTag,
     "SpeakerHelper initialized successfully using software gain control, Front-Speaker "
     "Default configuration",
     kDebug, [](HostileDeviceTest& t) { EXPECT_EQ(t.helper().mRampType, RAMP_SW_GAIN); }},

    {"AmplifierNamedAmidOddBytes",
     [](HostileDeviceTest& t) {
         t.writeCardList(std::string(" 0 [\x1b\xff\x01]: \xe2\x82 - jov-tfa9890\x7f\xc3\n"));
     },
     [](HostileDeviceTest& t) { t.detect(); }, kTag,
     "SpeakerHelper initialized successfully using hardware gain control, Front-Speaker "
     "Default configuration",
     kDebug, [](HostileDeviceTest& t) { EXPECT_EQ(t.helper().mRampType, RAMP_HW_GAIN); }},

    // The amplifier's volume controls.
    {"VolumeOfTwoValues", [](HostileDeviceTest& t) { t.amplifierVolume(2, 0, 255); },
     [](HostileDeviceTest& t) { t.ordinaryRamp(); }, nullptr, nullptr, kError,
     [](HostileDeviceTest&) {
         ASSERT_TRUE(waitUntil([] { return HostileDeviceTest::leftWrites().size() >= 7; }));
         const HostileDeviceTest::Writes w = HostileDeviceTest::leftWrites();
         EXPECT_EQ(w[0], std::vector<int>({32, 32}));
         EXPECT_EQ(w[6], std::vector<int>({26, 26}));
         EXPECT_EQ(writes(kVolumeR)[0], std::vector<int>({32, 32}));
     }},
    {"VolumeClaimingMoreValuesThanAlsaCarries",
     [](HostileDeviceTest& t) { t.amplifierVolume(1000, 0, 255); },
     [](HostileDeviceTest& t) {
         t.detect();
         t.helper().applyTrim(9);
     },
     nullptr, nullptr, kError,
     [](HostileDeviceTest&) {
         EXPECT_EQ(HostileDeviceTest::leftWrites(),
                   HostileDeviceTest::Writes({std::vector<int>(128, 9)}));
     }},
    {"VolumeRangeNarrowerThanTheTrims", [](HostileDeviceTest& t) { t.amplifierVolume(1, 4, 20); },
     [](HostileDeviceTest& t) {
         t.detect();
         for (const int trim : {32, 255, 10, 0}) t.helper().applyTrim(trim);
     },
     nullptr, nullptr, kError,
     [](HostileDeviceTest&) {
         // The most the control allows, never a refused write that keeps the
         // old level.
         EXPECT_EQ(HostileDeviceTest::leftWrites(),
                   HostileDeviceTest::Writes({{20}, {20}, {10}, {4}}));
     }},
    {"VolumeRangeUpsideDown", [](HostileDeviceTest& t) { t.amplifierVolume(1, 255, 0); },
     [](HostileDeviceTest& t) {
         t.detect();
         t.helper().applyTrim(32);
     },
     kTag, "Failed to write NXP VolumeL: Invalid argument", kError,
     [](HostileDeviceTest&) { EXPECT_TRUE(HostileDeviceTest::leftWrites().empty()); }},
    {"VolumeOfNoValue", [](HostileDeviceTest& t) { t.amplifierVolume(0, 0, 255); },
     [](HostileDeviceTest& t) {
         t.detect();
         t.helper().applyTrim(32);
     },
     kTag, "Failed to write NXP VolumeL: Invalid argument", kError, noChange},
    {"VolumeOfTheWholeIntRange",
     [](HostileDeviceTest& t) { t.amplifierVolume(1, INT_MIN, INT_MAX); },
     [](HostileDeviceTest& t) {
         t.detect();
         t.helper().applyTrim(300);
     },
     nullptr, nullptr, kError,
     [](HostileDeviceTest&) {
         EXPECT_EQ(HostileDeviceTest::leftWrites(), HostileDeviceTest::Writes({{255}}));
     }},
    {"VolumeWriteRefused",
     [](HostileDeviceTest&) {
         tinyalsa_test::failOperation(tinyalsa_test::Op::kSetValue, -1, EIO, kVolume);
     },
     [](HostileDeviceTest& t) { t.ordinaryRamp(); }, kTag,
     "Failed to write NXP Volume: Input/output error", kError,
     [](HostileDeviceTest& t) { EXPECT_TRUE(t.helper().get(&TestHelper::mRampActive)); }},
    {"ModeWriteRefused",
     [](HostileDeviceTest&) {
         tinyalsa_test::failOperation(tinyalsa_test::Op::kSetArray, -1, EIO, kMode);
     },
     [](HostileDeviceTest& t) { t.ordinaryRamp(); }, kTag,
     "Failed to write NXP Mode: Input/output error", kError,
     [](HostileDeviceTest& t) { t.stillHolding(); }},
    {"OffloadVolumeAboveItsRange",
     [](HostileDeviceTest& t) {
         tinyalsa_test::reset();
         t.installSoftwareCard();
         tinyalsa_test::addControl(0, kOffload, 2, 0, 8192);
     },
     [](HostileDeviceTest& t) {
         t.detect();
         EXPECT_EQ(t.helper().updateOffloadVolume(1.5f, 4.0e9f), 0);
         t.helper().setOffloadFlag(true);
         t.helper().applyTrim(40);
     },
     nullptr, nullptr, kError,
     [](HostileDeviceTest&) {
         const int scaled = static_cast<int>(
             1.5f * static_cast<float>(std::exp(40 * -0.5 * 0.1151290014386177)) * 8192.0f);
         EXPECT_EQ(writes(kOffload), HostileDeviceTest::Writes({{8192, 8192}, {scaled, 8192}}));
     }},

    // The proximity sensor, during a ringtone's ramp.
    {"FirstReadingNotANumber", noChange,
     [](HostileDeviceTest& t) {
         t.ringtoneRamp();
         ASSERT_EQ(sensor_sim::deliverEvents({sensor_sim::proximityEvent(notANumber())}), 1);
     },
     kProximityTag, "Error: distance out of range [0,100]", kError,
     [](HostileDeviceTest& t) { t.stillHolding(); }},
    {"FirstReadingInfinite", noChange,
     [](HostileDeviceTest& t) {
         t.ringtoneRamp();
         ASSERT_EQ(sensor_sim::deliverEvents(
                       {sensor_sim::proximityEvent(std::numeric_limits<float>::infinity())}),
                   1);
     },
     kProximityTag, "Error: distance out of range [0,100]", kError,
     [](HostileDeviceTest& t) { t.stillHolding(); }},
    {"EventQueueHangsUp", noChange,
     [](HostileDeviceTest& t) {
         t.ringtoneRamp();
         ASSERT_EQ(sensor_sim::hangUpEventQueues(), 1);
     },
     kProximityTag, "sensor event queue hung up: proximity sensor lost", kError,
     [](HostileDeviceTest& t) { t.stillHolding(); }},
    {"EventQueueBreaks", noChange,
     [](HostileDeviceTest& t) {
         t.ringtoneRamp();
         ASSERT_EQ(sensor_sim::breakEventQueues(), 1);
     },
     kProximityTag, "sensor event queue failed: proximity sensor lost", kError,
     [](HostileDeviceTest& t) { t.stillHolding(); }},
    {"EventQueueHangsUpAfterANearReading", noChange,
     [](HostileDeviceTest& t) {
         t.ordinaryRamp();
         ASSERT_TRUE(sensor_sim::waitForProximityEnabled(std::chrono::seconds(10)));
         ASSERT_EQ(sensor_sim::deliverEvents({sensor_sim::proximityEvent(3.0f)}), 1);
         ASSERT_TRUE(sensor_sim::waitForDrained(std::chrono::seconds(10)));
         ASSERT_EQ(sensor_sim::hangUpEventQueues(), 1);
     },
     kProximityTag, "sensor event queue hung up: proximity sensor lost", kError,
     [](HostileDeviceTest& t) { t.stillHolding(); }},
    {"BurstOfOtherSensors", noChange,
     [](HostileDeviceTest& t) {
         t.ringtoneRamp();
         ASSERT_EQ(sensor_sim::deliverEvents(std::vector<ASensorEvent>(
                       500, sensor_sim::eventOfType(ASENSOR_TYPE_LIGHT, 100.0f))),
                   1);
         ASSERT_TRUE(sensor_sim::waitForDrained(std::chrono::seconds(10)));
     },
     nullptr, nullptr, kError, [](HostileDeviceTest& t) { t.stillHolding(); }},
};

TEST_P(HostileDeviceTest, EndsInALogLineWithoutLiftingTheAttenuation) {
    const HostileDevice& c = GetParam();
    jov::setPaceDivisorForTest(50);
    c.arrange(*this);
    c.act(*this);
    if (c.logged != nullptr) {
        EXPECT_TRUE(waitUntil([&c] { return countLogged(c.tag, c.logged, c.priority) > 0; }))
            << c.logged;
    }
    c.check(*this);
    if (c.logged == nullptr || c.priority != kError) {
        for (const LogEntry& e : loggedEntries()) {
            EXPECT_NE(e.priority, kError) << e.tag << ": " << e.text;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Environments, HostileDeviceTest, ::testing::ValuesIn(kEnvironments),
                         [](const ::testing::TestParamInfo<HostileDevice>& p) {
                             return p.param.name;
                         });

}  // namespace
}  // namespace jovtest
