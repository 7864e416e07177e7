/*
 * Reports whether the parts of the sound card that echo control depends on are there, and with
 * --write exercises them. One mixer handle serves both passes over kControls, first reading, then
 * writing, and is closed at the end because the control pointers belong to it. The rate read in
 * the first pass is handed to the stream exercise, so reading has to come first. A mixer that
 * doesn't open ends neither the loopback checks nor the stream exercise; only the work on controls
 * is left out.
 */
#include "echo_check.h"

#include <tinyalsa/asoundlib.h>

#include <cerrno>
#include <cstring>

#include "common/sound_card.h"
#include "control_exercise.h"
#include "echo/echo_state.h"
#include "echo/echo_texts.h"

namespace jovcheck {
namespace {

namespace echo = jov::echo;

struct EchoControl {
    const char* name;
    bool isRate;  // the I2S rate, which the echo control only reads; it writes the others
};

// Walked twice by checkEcho, so this order is also the order of the results. One entry has isRate
// set, and checkEcho takes its rate from that one.
constexpr EchoControl kControls[] = {
    {echo::kCtlRateInform, false},
    {echo::kCtlLoopbackPath, false},
    {echo::kCtlI2sRate, true},
    {echo::kCtlMicBias, false},
};

std::string deviceName(bool playback) {
    return format("card %u device %u %s", jov::kSoundCard, jov::kEchoLoopbackDevice,
                  playback ? "playback" : "capture");
}

// One control: present or not, and its value. Returns the I2S rate's value
// when `control` is that one and it reads a rate, else 0.
int checkControl(struct mixer* mixer, const EchoControl& control, Report* report) {
    struct mixer_ctl* ctl = mixer_get_ctl_by_name(mixer, control.name);
    if (ctl == nullptr) {
        report->add(Status::kFail, "echo.control", control.name, "missing");
        return 0;
    }
    const int value = mixer_ctl_get_value(ctl, 0);
    // The rate needs no isErrorCode: 48000 is reported and returned, while 0 and a negated errno
    // such as -5 both mean that there is no rate to use.
    if (control.isRate) {
        if (value > 0) {
            report->add(Status::kOk, "echo.control", control.name, format("present, %d Hz", value));
            return value;
        }
        report->add(Status::kWarn, "echo.control", control.name,
                    format("present, but reads no rate (%d); the echo control logs %s", value,
                           quoted(echo::kRateDefault).c_str()));
        return 0;
    }
    // -5 is reported as an error here, but -5000 lies outside the errno range and is shown as the
    // control's value.
    if (isErrorCode(value)) {
        report->add(Status::kWarn, "echo.control", control.name,
                    "present, but its value can't be read: " + errorText(value));
    } else {
        report->add(Status::kOk, "echo.control", control.name, format("present, value %d", value));
    }
    return 0;
}

void checkLoopbackNode(bool playback, Report* report) {
    struct pcm_params* params =
        pcm_params_get(jov::kSoundCard, jov::kEchoLoopbackDevice, playback ? PCM_OUT : PCM_IN);
    if (params == nullptr) {
        // Copied at once, since building the result's texts may change errno.
        const int error = errno;
        report->add(Status::kFail, "echo.loopback", deviceName(playback),
                    std::string("no device: ") + strerror(error));
        return;
    }
    // The parameters themselves are not looked at; getting them is the proof that the device is
    // there. The caller has to free them.
    pcm_params_free(params);
    report->add(Status::kOk, "echo.loopback", deviceName(playback), "present");
}

// Both loopback streams, as the echo control opens them: playback (RX) then
// capture (TX) with its configuration, at the I2S rate when one was read.
// They are closed again at once; neither is started.
void exerciseLoopback(int i2sRate, Report* report) {
    pcm_config config;
    {
        // The shared configuration is copied during the life of this EchoCall, which ends with the
        // block, before any stream is opened. The rate is then changed in the copy only.
        echo::EchoCall call;
        config = echo::gLoopbackConfig;
    }
    if (i2sRate > 0) config.rate = static_cast<unsigned>(i2sRate);
    struct pcm* streams[2] = {nullptr, nullptr};
    // Both are opened before either is closed, so the check also shows that the two directions can
    // be open at the same time.
    for (int i = 0; i < 2; ++i) {
        streams[i] =
            pcm_open(jov::kSoundCard, jov::kEchoLoopbackDevice, i == 0 ? PCM_OUT : PCM_IN, &config);
    }
    // Closed in the echo control's order, capture first; reported playback
    // first.
    Report closing;
    for (int i = 1; i >= 0; --i) {
        const bool playback = i == 0;
        struct pcm* stream = streams[i];
        // pcm_open can return a handle for a stream that failed to open, so a non-null pointer
        // alone doesn't count as success.
        const bool ready = stream != nullptr && pcm_is_ready(stream) != 0;
        // Copied into a string before pcm_close, which frees the handle that holds the text.
        const std::string error = stream != nullptr ? pcm_get_error(stream) : echo::kNoHandle;
        const int closed = stream != nullptr ? pcm_close(stream) : 0;
        if (!ready) {
            closing.add(Status::kFail, "echo.stream", deviceName(playback),
                        "doesn't open; the echo control logs " +
                            quoted(format(playback ? echo::kRxOpenFailed : echo::kTxOpenFailed,
                                          error.c_str())));
        } else if (closed < 0) {
            closing.add(Status::kFail, "echo.stream", deviceName(playback),
                        "opens, but closing it fails: " + errorText(closed));
        } else {
            closing.add(
                Status::kOk, "echo.stream", deviceName(playback),
                format("opens and closes: %u Hz, %u channels, %u periods of %u frames", config.rate,
                       config.channels, config.period_count, config.period_size));
        }
    }
    // Each pass above added one result, capture and then playback, so walking backwards puts
    // playback first.
    for (auto r = closing.results().rbegin(); r != closing.results().rend(); ++r) {
        report->add(r->status, r->check, r->subject, r->reason);
    }
}

}  // namespace

void checkEcho(const Options& options, Report* report) {
    struct mixer* mixer = mixer_open(jov::kSoundCard);
    int i2sRate = 0;
    if (mixer == nullptr) {
        report->add(Status::kFail, "echo.mixer", format("card %u", jov::kSoundCard),
                    "doesn't open; the echo control logs " + quoted(echo::kNoMixer));
    } else {
        for (const EchoControl& control : kControls) {
            const int rate = checkControl(mixer, control, report);
            if (rate > 0) i2sRate = rate;
        }
    }
    checkLoopbackNode(true, report);
    checkLoopbackNode(false, report);
    if (options.write) {
        for (const EchoControl& control : kControls) {
            // A control that is missing, or whose mixer didn't open, was already reported in the
            // first part and is skipped here.
            struct mixer_ctl* ctl =
                mixer != nullptr ? mixer_get_ctl_by_name(mixer, control.name) : nullptr;
            if (!control.isRate && ctl != nullptr) exerciseControl(ctl, control.name, 1, report);
        }
        exerciseLoopback(i2sRate, report);
    }
    if (mixer != nullptr) mixer_close(mixer);
}

}  // namespace jovcheck
