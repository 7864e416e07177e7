// The echo reference's part of the card as jovaudio-check reports it, each
// fail and warn line reached through the tinyalsa stand-in's failures.
#include <climits>
#include <string>
#include <vector>

#include "echo_check.h"
#include "tinyalsa_test.h"
#include "tools/check_fixture.h"

namespace jovtest {
namespace {

using jovcheck::Result;
using jovcheck::Status;
using tinyalsa_test::Op;

// The subjects under which echo.loopback and echo.stream report the two directions of the same
// device.
const char kPlayback[] = "card 0 device 63 playback";
const char kCapture[] = "card 0 device 63 capture";

using EchoCheck = CheckTest;

TEST_F(EchoCheck, ThePhonesControlsAndLoopbackArePresent) {
    const jovcheck::Report report = run(jovcheck::checkEcho);
    EXPECT_EQ(only(report, "echo.control", "Primary MI2S SampleRate").reason, "present, 48000 Hz");
    EXPECT_EQ(only(report, "echo.control", "Mic Bias3 Enable").reason, "present, value 0");
    EXPECT_EQ(only(report, "echo.loopback", kPlayback).reason, "present");
    EXPECT_EQ(only(report, "echo.loopback", kCapture).reason, "present");
    // Four controls and two loopback directions make the six results; echo.stream results appear
    // only with write.
    EXPECT_EQ(report.results().size(), 6u);
    EXPECT_EQ(report.count(Status::kOk), 6);
}

TEST_F(EchoCheck, EachMissingControlFails) {
    for (const char* control :
         {"EC_REF_16k Port Config PRI_MI2S_RX", "PRI_MI2S_RX Port Mixer QUAT_MI2S_TX",
          "Primary MI2S SampleRate", "Mic Bias3 Enable"}) {
        SCOPED_TRACE(control);
        // Drops the failure armed for the previous control, so the single failure counted below
        // belongs to this one.
        tinyalsa_test::clearFailures();
        tinyalsa_test::failOperation(Op::kGetCtlByName, -1, 5, control);
        // The other controls are still looked up after one is missing, and the count of 1 shows
        // that they pass.
        const jovcheck::Report report = run(jovcheck::checkEcho);
        const Result result = only(report, "echo.control", control);
        EXPECT_EQ(result.status, Status::kFail);
        EXPECT_EQ(result.reason, "missing");
        EXPECT_EQ(report.count(Status::kFail), 1);
    }
}

TEST_F(EchoCheck, NoMixerFailsWithTheEchoControlsText) {
    tinyalsa_test::failOperation(Op::kMixerOpen);
    const jovcheck::Report report = run(jovcheck::checkEcho);
    const Result result = only(report, "echo.mixer");
    EXPECT_EQ(result.status, Status::kFail);
    EXPECT_EQ(result.reason, "doesn't open; the echo control logs \"Failed to open mixer\"");
    // Without a mixer no control can be looked up, so one echo.mixer failure takes the place of
    // the four control results.
    EXPECT_TRUE(report.of("echo.control").empty());
    // The loopback nodes are checked without the mixer, so both directions are still reported.
    EXPECT_EQ(report.of("echo.loopback").size(), 2u);
}

TEST_F(EchoCheck, AnUnreadableRateWarnsOfTheDefault) {
    // Error 5 is EIO. The rate's reason shows it as the number -5, while the reason for the other
    // control below spells out the system's text.
    tinyalsa_test::failOperation(Op::kGetValue, 1, 5, "Primary MI2S SampleRate");
    Result result = only(run(jovcheck::checkEcho), "echo.control", "Primary MI2S SampleRate");
    EXPECT_EQ(result.status, Status::kWarn);
    EXPECT_EQ(result.reason,
              "present, but reads no rate (-5); the echo control logs \"setting sample rate "
              "failed.Using 16K default\"");
    tinyalsa_test::failOperation(Op::kGetValue, 1, 5, "Mic Bias3 Enable");
    result = only(run(jovcheck::checkEcho), "echo.control", "Mic Bias3 Enable");
    EXPECT_EQ(result.status, Status::kWarn);
    EXPECT_EQ(result.reason, "present, but its value can't be read: Input/output error");
}

TEST_F(EchoCheck, AMissingLoopbackNodeFails) {
    // The failure is used up by the first open, which is playback; the capture open that follows
    // succeeds.
    tinyalsa_test::failOperation(Op::kPcmOpen, 1, 2 /* ENOENT */);
    const jovcheck::Report report = run(jovcheck::checkEcho);
    EXPECT_EQ(only(report, "echo.loopback", kPlayback).reason,
              "no device: No such file or directory");
    EXPECT_EQ(only(report, "echo.loopback", kCapture).status, Status::kOk);
}

// With --write: the streams' outcomes, each with the echo control's text.
TEST_F(EchoCheck, StreamsThatDoNotOpenOrCloseFail) {
    // Playback opens first: it gets no handle, capture refuses its configuration.
    tinyalsa_test::failOperation(Op::kPcmNoHandle, 1);
    // Playback stops before it has a handle to configure, so this failure is left for capture,
    // whose reason carries the EIO text.
    tinyalsa_test::failOperation(Op::kPcmHwParams, 1);
    jovcheck::Report report = run(jovcheck::checkEcho, /*write=*/true);
    EXPECT_EQ(only(report, "echo.stream", kPlayback).reason,
              "doesn't open; the echo control logs \"Failed to open loopback RX PCM: pcm_open "
              "returned no handle\"");
    EXPECT_EQ(only(report, "echo.stream", kCapture).reason,
              "doesn't open; the echo control logs \"Failed to open loopback TX PCM: cannot set hw "
              "params: Input/output error\"");
    // Neither failed open may leave a PCM behind, although capture failed only at the
    // configuration step.
    EXPECT_EQ(tinyalsa_test::openPcmCount(), 0);

    tinyalsa_test::clearFailures();
    // One failure for two closes: the direction closed first reports it, and the other still has
    // to be closed and reported as fine.
    tinyalsa_test::failOperation(Op::kPcmClose, 1);
    report = run(jovcheck::checkEcho, /*write=*/true);
    // Capture closes first.
    EXPECT_EQ(only(report, "echo.stream", kCapture).reason,
              "opens, but closing it fails: Input/output error");
    EXPECT_EQ(only(report, "echo.stream", kPlayback).reason,
              "opens and closes: 48000 Hz, 2 channels, 4 periods of 256 frames");
}

TEST_F(EchoCheck, WritesOnlyTheControlsTheEchoControlWrites) {
    // A refused write still gives a card.write result, so this control appears in the list below
    // along with the two accepted ones.
    tinyalsa_test::failOperation(Op::kSetValue, 1, 13 /* EACCES */, "Mic Bias3 Enable");
    const jovcheck::Report report = run(jovcheck::checkEcho, /*write=*/true);
    std::vector<std::string> written;
    for (const Result& r : report.of("card.write")) written.push_back(r.subject);
    // Comparing vectors checks the order of the writes too. "Primary MI2S SampleRate" is one of
    // the controls echo.control reports, but it is only read and must not appear here.
    EXPECT_EQ(written, std::vector<std::string>({"EC_REF_16k Port Config PRI_MI2S_RX",
                                                 "PRI_MI2S_RX Port Mixer QUAT_MI2S_TX",
                                                 "Mic Bias3 Enable"}));
    EXPECT_EQ(only(report, "card.write", "Mic Bias3 Enable").reason,
              "refuses the write of 0: Permission denied");
}

// Control values are the device's: any int, the ends of the range included,
// is reported as a value, in both modes. Only -1 to -4095 read as errors.
TEST_F(EchoCheck, ValuesAtTheEndsOfTheIntRangeAreValues) {
    // The rows sit on both sides of the error range: -4095 is its last value and gives a warning,
    // while -4096, one further down, is reported as a value. -5 lies inside the range and reads as
    // EIO.
    const struct {
        int value;
        const char* reason;
        Status status;
    } rows[] = {
        {INT_MIN, "present, value -2147483648", Status::kOk},
        {INT_MIN + 1, "present, value -2147483647", Status::kOk},
        {-4096, "present, value -4096", Status::kOk},
        {-4095, "present, but its value can't be read: Unknown error 4095", Status::kWarn},
        {-5, "present, but its value can't be read: Input/output error", Status::kWarn},
        {INT_MAX, "present, value 2147483647", Status::kOk},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        tinyalsa_test::setControlValue(0, "Mic Bias3 Enable", 0, row.value);
        // The first run has no write, so it shows how the value is read and leaves the control as
        // it was set.
        Result result = only(run(jovcheck::checkEcho), "echo.control", "Mic Bias3 Enable");
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.reason, row.reason);
        // The phone's control takes 0 and 1 only: the value is written back,
        // refused, and named.
        result = only(run(jovcheck::checkEcho, /*write=*/true), "card.write", "Mic Bias3 Enable");
        // Every row fails here, whether at the read or at the write, so only the text of the
        // reason tells the two cases apart.
        EXPECT_EQ(result.status, Status::kFail);
        // A row that reads as a value reaches the write: INT_MAX gives "refuses the write of
        // 2147483647". For -5 and -4095 the check stops at the read, and the 0 in that text is not
        // the row's value.
        EXPECT_NE(result.reason.find(row.status == Status::kOk
                                         ? "refuses the write of " + std::to_string(row.value)
                                         : "value 0 can't be read: "),
                  std::string::npos)
            << result.reason;
    }
}

}  // namespace
}  // namespace jovtest
