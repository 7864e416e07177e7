// Several threads of the audio module drive the helper at once while the
// simulated sensor reports: under the thread sanitizer no race and no
// deadlock, and at the end the loudspeaker is at full level with the sensor off.
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "common/pacing.h"
#include "sensor_sim/simulated_sensor.h"
#include "speaker/ramp_fixture.h"
#include "speaker/ramp_threads.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

using RampStress = RampTest;

// Seven threads call the helper or feed its sensor for three seconds. What happens in between
// depends on timing, so only the state after a final speakerOff is checked exactly.
TEST_F(RampStress, EarpieceSpeakerAndVolumeFromSeveralThreads) {
    jov::setPaceDivisorForTest(20);  // 12.5 ms steps, 50 ms polls
    makeHelper();
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    // Each thread has its own generator with a fixed seed, so its sequence of random choices is
    // the same in every run and only the interleaving differs. The stop flag is captured by
    // reference and must outlive the threads, which the joins below ensure.
    auto loop = [&stop](unsigned seed, auto body) {
        return std::thread([&stop, seed, body]() mutable {
            std::mt19937 random(seed);
            while (!stop.load()) {
                body(random);
                std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
            }
        });
    };
    threads.push_back(loop(1, [this](std::mt19937& r) { helper().earpiecePing(r() % 2 == 0); }));
    // Two threads switch the speaker, so speakerOn and speakerOff also overlap with themselves,
    // and a new ramp can replace one that is still running.
    for (unsigned seed : {2u, 3u}) {
        threads.push_back(loop(seed, [this](std::mt19937& r) {
            if (r() % 4 == 0) {
                helper().speakerOff();
            } else {
                // Gives steps from -2 to 17, so values below the first step are tried too. The
                // cast comes before the subtraction because the generator's result is unsigned.
                const int step = static_cast<int>(r() % 20) - 2;
                helper().speakerOn(step, static_cast<JovSpeakerHelper::USECASE_T>(r() % 7));
            }
        }));
    }
    threads.push_back(loop(4, [this](std::mt19937& r) {
        helper().setOffloadFlag(r() % 2 == 0);
        helper().updateOffloadVolume(static_cast<float>(r() % 100) / 100.0f, 1.0f);
    }));
    threads.push_back(loop(5, [this](std::mt19937&) {
        short frame[64] = {};
        for (short& s : frame) s = 1000;
        helper().swRampFrame(frame, 64);
    }));
    threads.push_back(loop(6, [](std::mt19937& r) {
        const float distances[] = {3.0f, 100.0f, 150.0f, -1.0f, 50.0f};
        std::vector<ASensorEvent> batch;
        for (unsigned i = 0, n = 1 + r() % 3; i < n; ++i) {
            batch.push_back(sensor_sim::proximityEvent(distances[r() % 5]));
        }
        // The result is ignored: the sensor is often off at this moment, and then there may be no
        // listener to take the events.
        sensor_sim::deliverEvents(batch);
    }));

    std::this_thread::sleep_for(std::chrono::seconds(3));
    stop = true;
    // All threads are joined before the last speakerOff, so no late speakerOn can start another
    // ramp behind the checks.
    for (std::thread& t : threads) t.join();

    helper().speakerOff();
    EXPECT_EQ(helper().get(&TestHelper::mSafetyTrim), 0);
    EXPECT_FALSE(helper().get(&TestHelper::mRampActive));
    EXPECT_EQ(helper().get(&TestHelper::mSensorState), JovSpeakerHelper::SENSOR_DISABLED);
    EXPECT_EQ(helper().get(&TestHelper::mSensorListener), nullptr);
    EXPECT_TRUE(rampThreadsEnded());
    EXPECT_TRUE(sensor_sim::waitForOpenQueues(0, std::chrono::seconds(10)));
    ASSERT_FALSE(trace().empty());
    EXPECT_EQ(trace().back(), 0);
    // Guards against a run that passes because hardly any ramp was started.
    EXPECT_GT(countLogged(kTag, "Safety Ramp Start"), 10);
}

}  // namespace
}  // namespace jovtest
