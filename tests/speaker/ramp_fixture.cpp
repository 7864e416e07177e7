/*
 * Drives a helper through its ramps on a simulated card, sensor and wall clock. SetUp clears the
 * sensor simulation and installs the amplifier card; a test then makes its helper, sets the clock
 * by hand and reads the trims back from the recorded mixer writes. A maker has to run before
 * earpieceUse, which goes through mHelper. TearDown ends ramp and sensor use before it destroys
 * the helper.
 */
#include "speaker/ramp_fixture.h"

#include <chrono>
#include <cmath>

#include "sensor_sim/simulated_sensor.h"
#include "speaker/ramp_threads.h"
#include "speaker/speaker_clock.h"
#include "support/log_capture.h"

namespace jovtest {

void RampTest::SetUp() {
    SpeakerTest::SetUp();
    sensor_sim::reset();
    installAmplifierCard(/*dual=*/false);
}

void RampTest::TearDown() {
    if (mHelper != nullptr) {
        mHelper->speakerOff();
        // speakerOff cancels only an active ramp, so the sensor is disabled here as well, in case
        // a test left it enabled without one.
        mHelper->locked([this] { mHelper->setProximitySensor(JovSpeakerHelper::SENSOR_DISABLED); });
        // The listener's thread may still report to the helper until it ends
        // (and closes its event queue).
        EXPECT_TRUE(sensor_sim::waitForOpenQueues(0, std::chrono::seconds(10)));
        mHelper.reset();  // waits for its ramp threads
    }
    // The failure count lives outside the helper, so an unused failure would reach the next test.
    jov::speaker::failRampThreadStartsForTest(0);
    SpeakerTest::TearDown();
}

TestHelper& RampTest::makeHelper() {
    mHelper = std::make_unique<TestHelper>();
    EXPECT_EQ(mHelper->mRampType, RAMP_HW_GAIN);
    return *mHelper;
}

TestHelper& RampTest::makeSoftwareHelper() {
    // Drops the amplifier card that SetUp installed, so that detection finds the software card.
    tinyalsa_test::reset();
    installSoftwareCard();
    mHelper = std::make_unique<TestHelper>();
    EXPECT_EQ(mHelper->mRampType, RAMP_SW_GAIN);
    return *mHelper;
}

void RampTest::setClock(long sec, long usec) {
    struct timeval now;
    now.tv_sec = sec;
    now.tv_usec = usec;
    jov::speaker::setWallClockForTest(&now);
}

void RampTest::setClockAt(double seconds) {
    // Rounds instead of truncating, as a product may land just below a whole millisecond: 12.345
    // gives 12345 ms, hence 12 s and 345000 us.
    const long ms = std::lround(seconds * 1000.0);
    setClock(ms / 1000, (ms % 1000) * 1000);
}

void RampTest::earpieceUse(double on, double off) {
    setClockAt(on);
    mHelper->earpiecePing(true);
    setClockAt(off);
    mHelper->earpiecePing(false);
}

std::vector<int> RampTest::trace() {
    std::vector<int> trims;
    for (const auto& w : writes(kVolume)) trims.push_back(w.at(0));
    return trims;
}

bool RampTest::rampThreadsEnded(int timeoutMs) {
    const void* owner = mHelper.get();
    return waitUntil([owner] { return jov::speaker::liveRampThreads(owner) == 0; }, timeoutMs);
}

bool RampTest::logged(const char* text, int timeoutMs) {
    return waitUntil([text] { return countLogged(kTag, text) > 0; }, timeoutMs);
}

bool RampTest::loggedPart(const char* part, int timeoutMs) {
    return waitUntil([part] { return loggedContaining(kTag, part); }, timeoutMs);
}

void RampTest::withoutSensor() { sensor_sim::setProximitySensorPresent(false); }

}  // namespace jovtest
