#include "host/simulated_phone.h"

#include <chrono>

#include "common/sound_card.h"
#include "echo/echo_texts.h"
#include "sensor_sim/simulated_sensor.h"
#include "speaker/speaker_controls.h"
#include "tinyalsa_test.h"

namespace jovcheck {

// Two lines per card, as in /proc/asound/cards: number, id, driver and short name, then the long
// name.
const char kSimulatedCardList[] =
    " 0 [jovphonetfa9890]: jov-phone - jov-phone-tfa9890-snd-card\n"
    "                      jov-phone-tfa9890-snd-card\n";

void defineSimulatedPhone() {
    namespace spk = jov::speaker;
    namespace echo = jov::echo;
    const unsigned card = jov::kSoundCard;
    tinyalsa_test::reset();
    tinyalsa_test::addCard(card);
    tinyalsa_test::addControl(card, spk::kVolumeCtlLeft, 1, 0, 255);
    tinyalsa_test::addControl(card, spk::kVolumeCtlRight, 1, 0, 255);
    tinyalsa_test::addControl(card, spk::kModeCtlLeft, 2, 0, 15);
    tinyalsa_test::addControl(card, spk::kModeCtlRight, 2, 0, 15);
    tinyalsa_test::addControl(card, spk::kOffloadVolumeCtl, 2, 0, 8192 * 4, 8192);
    tinyalsa_test::addControl(card, echo::kCtlRateInform, 1, 0, 1);
    tinyalsa_test::addControl(card, echo::kCtlLoopbackPath, 1, 0, 1);
    // 48000 is the rate that checkControl then reads from this control; being above 0, it passes.
    tinyalsa_test::addControl(card, echo::kCtlI2sRate, 1, 8000, 192000, 48000);
    tinyalsa_test::addControl(card, echo::kCtlMicBias, 1, 0, 1);
    tinyalsa_test::addPcm(card, jov::kEchoLoopbackDevice, PCM_OUT);
    tinyalsa_test::addPcm(card, jov::kEchoLoopbackDevice, PCM_IN);
    sensor_sim::reset();
}

ProximityResponder::ProximityResponder(float distance)
    : mThread([this, distance] { run(distance); }) {}

ProximityResponder::~ProximityResponder() {
    // Both loops in run test this flag between short waits, so the join doesn't hang on a sensor
    // that is never enabled or never disabled.
    mStop.store(true);
    mThread.join();
}

void ProximityResponder::run(float distance) {
    using std::chrono::milliseconds;
    while (!mStop.load()) {
        // The 20 ms limit is there for mStop: without it, a stop could go unnoticed while nobody
        // enables the sensor.
        if (!sensor_sim::waitForProximityEnabled(milliseconds(20))) continue;
        sensor_sim::deliverEvents({sensor_sim::proximityEvent(distance)});
        // One reading per enabling: the next comes once it was disabled.
        while (!mStop.load() && sensor_sim::stats().proximityEnabledQueues > 0) {
            std::this_thread::sleep_for(milliseconds(2));
        }
    }
}

}  // namespace jovcheck
