// Latency of the audio-path calls in the HAL's thread pattern: a capture
// thread (10 ms) pushes 48 kHz stereo into an uplink FIFO converting to 16 kHz
// mono and logs the block; an uplink thread (20 ms) reads 20 ms from it; a
// downlink thread (20 ms) pushes 16 kHz mono into a downlink FIFO converting to
// 48 kHz stereo; a playback thread (10 ms) reads 10 ms from it, applies the
// speaker helper's software gain during a safety ramp and logs the block. A
// baseline thread (10 ms) copies the same 1920 bytes with memcpy, so that each
// call's figures sit beside what the machine itself does to a trivial call.
// Threads wake at absolute deadlines (clock_nanosleep) at SCHED_FIFO when the
// process may use it, else at the normal policy.
//
// Prints one Markdown table: per call p50, p99.9 and max in microseconds, then
// the samples lost (reads that found less than a block after the start-up
// cushion) and the late wake-ups (a deadline missed by more than a period).
//
//     hal_latency_bench [--seconds N] [--label TEXT]
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "common/builtin_paths.h"
#include "jov_audio_fifo.h"
#include "jov_log_point.h"
#include "jov_speaker_helper.h"
#include "tinyalsa_test.h"

namespace {

constexpr long kNsPerMs = 1000000L;
constexpr unsigned int kBlockSamples = 960;  // 10 ms of 48 kHz stereo
constexpr unsigned int kVoiceSamples = 320;  // 20 ms of 16 kHz mono

int64_t nowNs() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// One call's durations, with room reserved before the threads start: the
// measuring threads never allocate.
struct Series {
    std::string name;
    std::vector<int64_t> ns;

    Series(std::string n, size_t capacity) : name(std::move(n)) { ns.reserve(capacity); }

    template <typename F>
    void time(F call) {
        const int64_t start = nowNs();
        call();
        const int64_t spent = nowNs() - start;
        if (ns.size() < ns.capacity()) ns.push_back(spent);
    }
};

double percentileUs(std::vector<int64_t> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return static_cast<double>(v[std::min(i, v.size() - 1)]) / 1000.0;
}

struct Periodic {
    const char* name;
    int periodMs;
    int priority;      // SCHED_FIFO priority, when permitted
    int startAfterMs;  // a reader starts behind its writer: the cushion
    void (*step)(void* context);
    void* context;
    int64_t stopAtNs;
    std::atomic<long> late{0};
};

void* runPeriodic(void* arg) {
    Periodic& p = *static_cast<Periodic*>(arg);
    const int64_t period = static_cast<int64_t>(p.periodMs) * kNsPerMs;
    int64_t next = nowNs() + static_cast<int64_t>(p.startAfterMs) * kNsPerMs;
    for (;;) {
        struct timespec at;
        at.tv_sec = static_cast<time_t>(next / 1000000000LL);
        at.tv_nsec = static_cast<long>(next % 1000000000LL);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
        }
        if (next >= p.stopAtNs) return nullptr;
        if (nowNs() > next + period) p.late.fetch_add(1, std::memory_order_relaxed);
        p.step(p.context);
        next += period;
    }
}

struct Hal {
    AudioFifo* uplink = nullptr;
    AudioFifo* downlink = nullptr;
    LogPoint* captureLog = nullptr;
    LogPoint* playbackLog = nullptr;
    std::vector<short> captureBlock = std::vector<short>(kBlockSamples);
    std::vector<short> uplinkBlock = std::vector<short>(kVoiceSamples);
    std::vector<short> downlinkBlock = std::vector<short>(kVoiceSamples);
    std::vector<short> playbackBlock = std::vector<short>(kBlockSamples);
    std::vector<char> baselineFrom = std::vector<char>(kBlockSamples * 2);
    std::vector<char> baselineTo = std::vector<char>(kBlockSamples * 2);
    long uplinkLost = 0;
    long playbackLost = 0;
    int uplinkReads = 0;
    int playbackReads = 0;
    Series capturePush, captureLogData, uplinkRead, downlinkPush, playbackRead, rampFrame,
        playbackLogData, baseline;

    explicit Hal(size_t calls)
        : capturePush("capture: audiofifo_push 48000/2 -> 16000/1", calls),
          captureLogData("capture: logpoint_log_data 1920 B", calls),
          uplinkRead("uplink: audiofifo_read 320 (20 ms)", calls),
          downlinkPush("downlink: audiofifo_push 16000/1 -> 48000/2", calls),
          playbackRead("playback: audiofifo_read 960 (10 ms)", calls),
          rampFrame("playback: jsh_sw_ramp_frame 1920 B, ramping", calls),
          playbackLogData("playback: logpoint_log_data 1920 B", calls),
          baseline("baseline: memcpy 1920 B", calls) {}
};

void captureStep(void* context) {
    Hal& h = *static_cast<Hal*>(context);
    h.capturePush.time([&] { audiofifo_push(h.uplink, h.captureBlock.data(), kBlockSamples); });
    h.captureLogData.time(
        [&] { logpoint_log_data(h.captureLog, h.captureBlock.data(), kBlockSamples * 2); });
}

void uplinkStep(void* context) {
    Hal& h = *static_cast<Hal*>(context);
    unsigned int got = 0;
    h.uplinkRead.time([&] { got = audiofifo_read(h.uplink, h.uplinkBlock.data(), kVoiceSamples); });
    if (++h.uplinkReads > 1) h.uplinkLost += kVoiceSamples - got;
}

void downlinkStep(void* context) {
    Hal& h = *static_cast<Hal*>(context);
    h.downlinkPush.time([&] { audiofifo_push(h.downlink, h.downlinkBlock.data(), kVoiceSamples); });
}

void playbackStep(void* context) {
    Hal& h = *static_cast<Hal*>(context);
    unsigned int got = 0;
    h.playbackRead.time(
        [&] { got = audiofifo_read(h.downlink, h.playbackBlock.data(), kBlockSamples); });
    if (++h.playbackReads > 1) h.playbackLost += kBlockSamples - got;
    h.rampFrame.time([&] { jsh_sw_ramp_frame(h.playbackBlock.data(), kBlockSamples * 2); });
    h.playbackLogData.time(
        [&] { logpoint_log_data(h.playbackLog, h.playbackBlock.data(), kBlockSamples * 2); });
}

void baselineStep(void* context) {
    Hal& h = *static_cast<Hal*>(context);
    h.baseline.time([&] {
        memcpy(h.baselineTo.data(), h.baselineFrom.data(), h.baselineFrom.size());
        asm volatile("" : : "r"(h.baselineTo.data()) : "memory");
    });
}

// A software-gain card on the simulated sound card and a safety ramp running
// on it (the earpiece in use, the loudspeaker on loud): the ramp holds at the
// table attenuation while the proximity sensor stays enabled.
void startRamp(const std::string& dir) {
    const std::string cards = dir + "/cards";
    FILE* f = fopen(cards.c_str(), "w");
    if (f != nullptr) {
        fputs(" 0 [jovphone]: jov-phone - jov-phone-snd-card\n", f);
        fclose(f);
    }
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kSoundCards, cards.c_str());
    tinyalsa_test::addCard(0);
    tinyalsa_test::addControl(0, "Compress Playback 9 Volume", 2, 0, 8192 * 4);
    JovSpeakerHelper* helper = JovSpeakerHelper::getInstance();
    if (helper == nullptr) return;
    helper->earpiecePing(true);
    helper->speakerOn(15, JovSpeakerHelper::MUSIC);
}

bool startThread(pthread_t* thread, Periodic* p, bool fifo) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (fifo) {
        struct sched_param param = {};
        param.sched_priority = p->priority;
        pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
        pthread_attr_setschedpolicy(&attr, SCHED_FIFO);
        pthread_attr_setschedparam(&attr, &param);
    }
    const int status = pthread_create(thread, &attr, runPeriodic, p);
    pthread_attr_destroy(&attr);
    return status == 0;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 10;
    std::string label = "idle";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--seconds") == 0) seconds = atoi(argv[i + 1]);
        if (strcmp(argv[i], "--label") == 0) label = argv[i + 1];
    }
    char dirTemplate[] = "/tmp/jovlatency.XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (dir == nullptr || seconds <= 0) return 2;

    const size_t calls = static_cast<size_t>(seconds) * 100 + 16;
    Hal hal(calls);
    for (size_t i = 0; i < hal.captureBlock.size(); ++i) {
        hal.captureBlock[i] = static_cast<short>((i * 7919) % 20000 - 10000);
    }
    for (size_t i = 0; i < hal.downlinkBlock.size(); ++i) {
        hal.downlinkBlock[i] = static_cast<short>((i * 104729) % 16000 - 8000);
    }
    hal.uplink = audiofifo_init();
    audiofifo_set_input_format(hal.uplink, 48000, 2);
    audiofifo_set_output_format(hal.uplink, 16000, 1);
    hal.downlink = audiofifo_init();
    audiofifo_set_input_format(hal.downlink, 16000, 1);
    audiofifo_set_output_format(hal.downlink, 48000, 2);
    hal.captureLog = logpoint_init();
    hal.playbackLog = logpoint_init();
    logpoint_set_wave_header_info(hal.captureLog, 48000, 2);
    logpoint_set_wave_header_info(hal.playbackLog, 48000, 2);
    logpoint_set_filename(hal.captureLog, (std::string(dir) + "/capture.wav").c_str());
    logpoint_set_filename(hal.playbackLog, (std::string(dir) + "/playback.wav").c_str());
    startRamp(dir);

    const int64_t stopAt = nowNs() + static_cast<int64_t>(seconds) * 1000 * kNsPerMs;
    Periodic threads[] = {
        {"capture", 10, 3, 0, captureStep, &hal, stopAt, {0}},
        {"downlink", 20, 2, 0, downlinkStep, &hal, stopAt, {0}},
        {"uplink", 20, 2, 40, uplinkStep, &hal, stopAt, {0}},
        {"playback", 10, 3, 40, playbackStep, &hal, stopAt, {0}},
        {"baseline", 10, 3, 5, baselineStep, &hal, stopAt, {0}},
    };
    pthread_t handles[5];
    bool fifo = true;
    if (!startThread(&handles[0], &threads[0], true)) {
        fifo = false;
        startThread(&handles[0], &threads[0], false);
    }
    for (int i = 1; i < 5; ++i) startThread(&handles[i], &threads[i], fifo);
    for (pthread_t& t : handles) pthread_join(t, nullptr);

    printf("%s, %d s, threads at %s\n\n", label.c_str(), seconds,
           fifo ? "SCHED_FIFO (playback and capture 3, uplink and downlink 2, baseline 3)"
                : "SCHED_OTHER (SCHED_FIFO not permitted)");
    printf("| call | p50 µs | p99.9 µs | max µs | calls |\n|---|---|---|---|---|\n");
    for (const Series* s :
         {&hal.capturePush, &hal.captureLogData, &hal.uplinkRead, &hal.downlinkPush,
          &hal.playbackRead, &hal.rampFrame, &hal.playbackLogData, &hal.baseline}) {
        printf("| %s | %.2f | %.2f | %.2f | %zu |\n", s->name.c_str(), percentileUs(s->ns, 0.5),
               percentileUs(s->ns, 0.999), percentileUs(s->ns, 1.0), s->ns.size());
    }
    long late = 0;
    for (const Periodic& p : threads) late += p.late.load();
    printf("\nsamples lost: uplink %ld, playback %ld; late wake-ups (more than a period): %ld\n",
           hal.uplinkLost, hal.playbackLost, late);

    JovSpeakerHelper* helper = JovSpeakerHelper::getInstance();
    if (helper != nullptr) helper->speakerOff();
    logpoint_close(hal.captureLog);
    logpoint_close(hal.playbackLog);
    audiofifo_close(hal.uplink);
    audiofifo_close(hal.downlink);
    const std::string cleanup = std::string("rm -rf ") + dir;
    return system(cleanup.c_str()) == 0 ? 0 : 1;
}
