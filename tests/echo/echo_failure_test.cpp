// Streams that don't open, a mixer that doesn't open, a missing path control.
#include <gtest/gtest.h>

#include "echo/echo_fixture.h"
#include "jov_echo_control.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

using Strings = std::vector<std::string>;
using tinyalsa_test::Op;

// Builds the same text that cardEvents() yields for a control write, so set(kMicBias, 1) is "set
// Mic Bias3 Enable=1" and can be compared directly with a recorded event.
std::string set(const char* control, int value) {
    return std::string("set ") + control + "=" + std::to_string(value);
}

class EchoFailure : public EchoTest {};

struct StreamFailure {
    const char* name;
    // The playback stream opens first, so a failure that strikes once can't reach the capture
    // stream. That row leaves the capture device off the card instead, and its `op` goes unused.
    bool captureNodeMissing;  // else `op` fails once
    Op op;
    Strings events;  // card events of set_echo_control(2, 1)
    const char* message;
};

class LoopbackStreamFailure : public EchoFailure,
                              public ::testing::WithParamInterface<StreamFailure> {};

// Whichever stream fails, the path control returns to 0 and no stream stays open, yet the mic bias
// is still switched on and the DSP is still told 1.
TEST_P(LoopbackStreamFailure, ClosesWhatOpenedAndStillTellsTheDsp) {
    const StreamFailure& f = GetParam();
    if (f.captureNodeMissing) {
        // addCard() adds the loopback device in both directions, so this card is put together by
        // hand with playback only.
        tinyalsa_test::addCard(0);
        for (const char* c : {kRateInform, kLoopbackPath, kMicBias})
            tinyalsa_test::addControl(0, c);
        tinyalsa_test::addControl(0, kI2sRate, 1, 0, 384000, 16000);
        tinyalsa_test::addPcm(0, 63, PCM_OUT);
    } else {
        addCard(16000);
        tinyalsa_test::failOperation(f.op);
    }
    startDaemon();
    set_echo_control(2, 1);
    // Compares the whole list, so a missing, extra or reordered step fails the row.
    EXPECT_EQ(cardEvents(), f.events);
    EXPECT_TRUE(loggedContaining(kTag, f.message)) << f.message;
    EXPECT_EQ(tinyalsa_test::openPcmCount(), 0);
    EXPECT_EQ(tinyalsa_test::controlValues(0, kLoopbackPath), (std::vector<int>{0}));
    EXPECT_EQ(tinyalsa_test::controlValues(0, kMicBias), (std::vector<int>{1}));
    const auto sent = daemonMessages(1);
    EXPECT_EQ(jovfake::encodeMessage(sent[0].command, sent[0].payload), keyValueRequest(1));
}

// A stream that opened but isn't ready still has a handle to close, hence "close out" in the first
// row. With no handle at all, the second row goes straight from the open to resetting the path. In
// the third, the failed capture stream is closed before the playback stream that did open.
INSTANTIATE_TEST_SUITE_P(
    Streams, LoopbackStreamFailure,
    ::testing::Values(
        StreamFailure{"playbackNotReady",
                      false,
                      Op::kPcmOpen,
                      {set(kLoopbackPath, 1), "open out rate=16000", "close out",
                       set(kLoopbackPath, 0), set(kMicBias, 1)},
                      "Failed to open loopback RX PCM: "},
        StreamFailure{
            "playbackNoHandle",
            false,
            Op::kPcmNoHandle,
            {set(kLoopbackPath, 1), "open out rate=16000", set(kLoopbackPath, 0), set(kMicBias, 1)},
            "Failed to open loopback RX PCM: pcm_open returned no handle"},
        StreamFailure{"captureMissing",
                      true,
                      Op::kPcmOpen,
                      {set(kLoopbackPath, 1), "open out rate=16000", "open in rate=16000",
                       "close in", "close out", set(kLoopbackPath, 0), set(kMicBias, 1)},
                      "Failed to open loopback TX PCM: cannot open device '/dev/snd/pcmC0D63c'"}),
    [](const auto& failure) { return std::string(failure.param.name); });

TEST_F(EchoFailure, StartReportsAStreamThatDoesNotOpen) {
    addCard(48000);
    // Route 1 opens the mixer but no stream, so the start call below is the first to meet the
    // injected failure.
    set_echo_control(1, 1);
    tinyalsa_test::failOperation(Op::kPcmHwParams);
    EXPECT_EQ(start_ecref_spkr_lpbk(), -5);
    EXPECT_EQ(tinyalsa_test::openPcmCount(), 0);
    // The failure was used up by the first start. This one succeeds only if the failed attempt
    // left nothing behind that blocks a retry.
    EXPECT_EQ(start_ecref_spkr_lpbk(), 0);
    EXPECT_EQ(stop_ecref_spkr_lpbk(), 1);
}

TEST_F(EchoFailure, MixerThatDoesNotOpenIsTriedAgainNextCall) {
    addCard(48000);
    startDaemon();
    tinyalsa_test::failOperation(Op::kMixerOpen);
    set_echo_control(2, 1);
    EXPECT_EQ(countLogged(kTag, "  Failed to open mixer", 6), 1);
    EXPECT_EQ(gMixer, nullptr);
    // Without a mixer the call gives up early: no control is written, no stream is opened and the
    // daemon isn't contacted.
    EXPECT_TRUE(cardEvents().empty());
    EXPECT_EQ(mDaemon->connections(), 0);
    set_echo_control(2, 1);
    EXPECT_NE(gMixer, nullptr);
    EXPECT_EQ(tinyalsa_test::openPcmCount(), 2);
}

TEST_F(EchoFailure, MissingPathControlStopsTheSpeakerRoute) {
    addCard(48000, kLoopbackPath);
    startDaemon();
    set_echo_control(2, 1);
    EXPECT_EQ(countLogged(kTag, "Error setting loopback path in DSP", 6), 1);
    EXPECT_TRUE(cardEvents().empty());
    // A message that must not come can only be shown by waiting, here with a short limit of 200 so
    // the passing case stays quick.
    EXPECT_FALSE(mDaemon->waitForMessages(1, 200));
}

TEST_F(EchoFailure, DaemonUnreachableIsLoggedAndTheRestGoesOn) {
    addCard(48000);
    set_echo_control(2, 1);  // no daemon listening
    EXPECT_EQ(tinyalsa_test::openPcmCount(), 2);
    // Checked before the switch-off below, which tries the daemon again and could add to this
    // count.
    EXPECT_EQ(countLogged(kTag, "Error -1 connecting to ADSPD", 6), 1);
    EXPECT_EQ(countLogged(kTag, "setEchoControl Failed to send ec to DSP", 6), 1);
    set_echo_control(2, 0);
    // Switching off logs its own wording, with a colon and a small "failed", so the two messages
    // are counted separately.
    EXPECT_EQ(countLogged(kTag, "setEchoControl: failed to send ec to DSP", 6), 1);
    EXPECT_EQ(tinyalsa_test::openPcmCount(), 0);
}

}  // namespace
}  // namespace jovtest
