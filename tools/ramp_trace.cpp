// Runs a loudspeaker-safety scenario against the simulated sound card and
// proximity sensor of the host build and prints the attenuation the speaker
// helper applies over time, as CSV on standard output:
//   # <ms> <event>        the scenario's events
//   <ms>,<trim>           the amplifier volume trim (0.5 dB units) every 5 ms
//
// usage: jovaudio-ramp-trace SCENARIO [--dump]
// SCENARIO: earpiece (speaker on after a call; the sensor reports far, then
//           all clear), no-sensor (the same without a proximity sensor),
//           ringtone-near, ringtone-far (a ringtone ramp steered by the first
//           proximity report).
// --dump: after the trace, the library's state dump (jov_dump.h): the speaker
//         helper's state and counters once the scenario has run.
// This is a host tool: it needs the tinyalsa and sensor stand-ins.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/builtin_paths.h"
#include "jov_dump.h"
#include "jov_speaker_helper.h"
#include "sensor_sim/simulated_sensor.h"
#include "standard_streams.h"
#include "tinyalsa_test.h"
#include "tool_main.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kProgram[] = "jovaudio-ramp-trace";
constexpr char kCards[] = " 0 [tfa9890card]: tfa9890 - tfa9890-snd-card\n";
constexpr char kVolume[] = "NXP Volume";

struct Step {
    int atMs;
    const char* what;
    std::function<void(JovSpeakerHelper*)> action;
};

std::vector<Step> scenario(const std::string& name, int* durationMs) {
    using H = JovSpeakerHelper;
    auto near = [](H*) { sensor_sim::deliverEvents({sensor_sim::proximityEvent(3.0f)}); };
    auto far = [](H*) { sensor_sim::deliverEvents({sensor_sim::proximityEvent(100.0f)}); };
    if (name == "earpiece" || name == "no-sensor") {
        *durationMs = name == "earpiece" ? 5000 : 4000;
        std::vector<Step> steps = {
            {0, "earpiece on", [](H* h) { h->earpiecePing(true); }},
            {600, "earpiece off", [](H* h) { h->earpiecePing(false); }},
            {700, "speaker on (MUSIC, step 15)", [](H* h) { h->speakerOn(15, H::MUSIC); }},
        };
        if (name == "earpiece") steps.push_back({2700, "sensor: far", far});
        return steps;
    }
    if (name == "ringtone-near" || name == "ringtone-far") {
        *durationMs = 4500;
        return {
            {100, "speaker on (RINGTONE, step 15)", [](H* h) { h->speakerOn(15, H::RINGTONE); }},
            {900, name == "ringtone-near" ? "sensor: near" : "sensor: far",
             name == "ringtone-near" ? std::function<void(H*)>(near)
                                     : std::function<void(H*)>(far)},
        };
    }
    return {};
}

// The tool itself; main() runs it.
int run(int argc, char** argv) {
    jovtools::holdClosedStandardStreams();
    const bool dump = argc == 3 && strcmp(argv[2], "--dump") == 0;
    if (argc != 2 && !dump) {
        fprintf(stderr, "usage: %s earpiece|no-sensor|ringtone-near|ringtone-far [--dump]\n",
                argv[0]);
        return 2;
    }
    int durationMs = 0;
    const std::vector<Step> steps = scenario(argv[1], &durationMs);
    if (steps.empty()) {
        fprintf(stderr, "unknown scenario: %s\n", argv[1]);
        return 2;
    }

    // The amplifier card: a cards list naming the amplifier, its controls.
    char dir[] = "/tmp/jovaudio-ramp-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        perror("mkdtemp");
        return 1;
    }
    const std::string cards = std::string(dir) + "/cards";
    FILE* f = fopen(cards.c_str(), "w");
    const bool cardsWritten = f != nullptr && fputs(kCards, f) >= 0;
    if (f == nullptr || fclose(f) != 0 || !cardsWritten) {
        perror(cards.c_str());
        unlink(cards.c_str());
        rmdir(dir);
        return 1;
    }
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kSoundCards, cards.c_str());
    tinyalsa_test::addCard(0);
    tinyalsa_test::addControl(0, kVolume, 1, 0, 255);
    tinyalsa_test::addControl(0, "NXP Mode", 2, 0, 15);
    tinyalsa_test::addControl(0, "Compress Playback 9 Volume", 2, 0, 8192 * 4);
    sensor_sim::setProximitySensorPresent(strcmp(argv[1], "no-sensor") != 0);

    JovSpeakerHelper* helper = JovSpeakerHelper::getInstance();
    unlink(cards.c_str());
    rmdir(dir);

    const Clock::time_point start = Clock::now();
    auto elapsedMs = [&] {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    };
    std::atomic<bool> done{false};
    // An exception can't leave a thread without aborting the process: the
    // sampler stops, and the trace ends as a failure.
    std::atomic<bool> samplerFailed{false};
    std::thread sampler([&] {
        try {
            while (!done.load()) {
                const std::vector<int> v = tinyalsa_test::controlValues(0, kVolume);
                printf("%ld,%d\n", elapsedMs(), v.empty() ? 0 : v[0]);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        } catch (const std::exception& error) {
            jovtools::reportUncaught(kProgram, &error);
            samplerFailed.store(true);
        }
    });
    for (const Step& s : steps) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(s.atMs));
        printf("# %ld %s\n", elapsedMs(), s.what);
        s.action(helper);
    }
    std::this_thread::sleep_until(start + std::chrono::milliseconds(durationMs));
    printf("# %ld speaker off\n", elapsedMs());
    helper->speakerOff();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    done.store(true);
    sampler.join();
    // The dump goes to the descriptor itself, after what stdout still holds.
    if (dump && (fflush(stdout) != 0 || jovaudioutils_dump(STDOUT_FILENO) != 0)) {
        perror("the library's dump");
        _exit(1);
    }
    const bool written = jovtools::closeStandardOutput(kProgram, "the trace");
    // The process-wide helper lives on; leave without running its threads' exit.
    _exit(written && !samplerFailed.load() ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
    return jovtools::runToolMain(kProgram, 1, [&] { return run(argc, argv); });
}
