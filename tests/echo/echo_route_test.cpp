// The three configurations of the echo reference and the transitions among
// them: control writes, loopback streams and what the DSP is told.
#include <gtest/gtest.h>

#include "echo/echo_fixture.h"
#include "jov_echo_control.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

using Strings = std::vector<std::string>;

// Gives the form in which cardEvents() reports a control write, so expected lists can be compared
// as plain strings; set(kRateInform, 1) yields "set ", the control name and "=1".
std::string set(const char* control, int value) {
    return std::string("set ") + control + "=" + std::to_string(value);
}

class EchoRoute : public EchoTest {};

TEST_F(EchoRoute, SpeakerLoopbackAtAnotherI2sRate) {
    addCard(48000);
    startDaemon();
    set_echo_control(2, 1);
    EXPECT_EQ(cardEvents(),
              (Strings{set(kLoopbackPath, 1), set(kRateInform, 1), "open out rate=48000",
                       "open in rate=48000", "start out", "start in", set(kMicBias, 1)}));
    const std::vector<jovfake::AdspdMessage> sent = daemonMessages(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(jovfake::encodeMessage(sent[0].command, sent[0].payload), keyValueRequest(1));
    EXPECT_EQ(daemonBytes(), std::string("\x00\x0F\x00\x08\x00\x00\x00\x02\x00\x00\x00\x01", 12));
    EXPECT_EQ(tinyalsa_test::openPcmCount(), 2);
}

TEST_F(EchoRoute, BothLoopbackStreamsOpenWithTheLoopbackConfiguration) {
    addCard(48000);
    startDaemon();
    set_echo_control(2, 1);
    std::vector<unsigned> directions;
    for (const tinyalsa_test::Event& e : tinyalsa_test::events()) {
        if (e.kind != tinyalsa_test::EventKind::kPcmOpen) continue;
        SCOPED_TRACE(e.flags);
        directions.push_back(e.flags);
        EXPECT_EQ(e.card, 0u);
        EXPECT_EQ(e.device, 63u);
        // Every field of the Android tree's layout, in its order.
        EXPECT_EQ(e.config.channels, 2u);
        EXPECT_EQ(e.config.rate, 48000u);
        EXPECT_EQ(e.config.period_size, 256u);
        EXPECT_EQ(e.config.period_count, 4u);
        EXPECT_EQ(e.config.format, PCM_FORMAT_S16_LE);
        EXPECT_EQ(e.config.start_threshold, 0u);
        EXPECT_EQ(e.config.stop_threshold, 0x7FFFFFFFu);
        EXPECT_EQ(e.config.silence_threshold, 0u);
        EXPECT_EQ(e.config.silence_size, 0u);
        EXPECT_EQ(e.config.avail_min, 0);
    }
    EXPECT_EQ(directions, (std::vector<unsigned>{PCM_OUT, PCM_IN}));
}

TEST_F(EchoRoute, SpeakerLoopbackAtSixteenKilohertzLeavesTheRateControl) {
    addCard(16000);
    startDaemon();
    set_echo_control(2, 1);
    EXPECT_EQ(cardEvents(),
              (Strings{set(kLoopbackPath, 1), "open out rate=16000", "open in rate=16000",
                       "start out", "start in", set(kMicBias, 1)}));
}

TEST_F(EchoRoute, SecondSpeakerCallChangesNothing) {
    addCard(48000);
    startDaemon();
    set_echo_control(2, 1);
    // Collects the first call's message before the second call is made. The daemon's count keeps
    // running, so a total of two further down would mean that the repeated call had sent one as
    // well.
    daemonMessages(1);
    tinyalsa_test::clearEvents();
    clearLog();
    set_echo_control(2, 1);
    EXPECT_EQ(countLogged(kTag, "pcm is already open, dont re-open", 3), 1);
    EXPECT_TRUE(cardEvents().empty());
    EXPECT_FALSE(mDaemon->waitForMessages(2, 200));
}

TEST_F(EchoRoute, ReferenceBitRouteStopsTheLoopbackAndTellsTheDsp) {
    addCard(48000);
    startDaemon();
    set_echo_control(2, 1);
    tinyalsa_test::clearEvents();
    set_echo_control(6, 1);  // bit 4 set, not exactly 2
    EXPECT_EQ(cardEvents(), (Strings{"close in", "close out", set(kLoopbackPath, 0),
                                     set(kMicBias, 0), set(kRateInform, 1)}));
    const auto sent = daemonMessages(2);
    EXPECT_EQ(jovfake::encodeMessage(sent[1].command, sent[1].payload), keyValueRequest(1));

    // Without a stream open the path control is left alone.
    tinyalsa_test::clearEvents();
    set_echo_control(4, 1);
    EXPECT_EQ(cardEvents(), (Strings{set(kMicBias, 0), set(kRateInform, 1)}));
}

TEST_F(EchoRoute, OtherRouteOnlyOpensTheMixer) {
    addCard(48000);
    startDaemon();
    set_echo_control(1, 1);
    EXPECT_TRUE(cardEvents().empty());
    // Opening the mixer does not show up among the card events, so it is checked through the open
    // count and through gMixer.
    EXPECT_EQ(tinyalsa_test::openMixerCount(), 1);
    EXPECT_NE(gMixer, nullptr);
    // A daemon is running, so zero connections means that this route did not try to reach it.
    EXPECT_EQ(mDaemon->connections(), 0);
}

TEST_F(EchoRoute, DisableSwitchesEverythingOffAndTellsTheDsp) {
    addCard(48000);
    startDaemon();
    set_echo_control(2, 1);
    tinyalsa_test::clearEvents();
    set_echo_control(2, 0);
    EXPECT_EQ(cardEvents(), (Strings{"close in", "close out", set(kLoopbackPath, 0),
                                     set(kRateInform, 0), set(kMicBias, 0)}));
    const auto sent = daemonMessages(2);
    EXPECT_EQ(jovfake::encodeMessage(sent[1].command, sent[1].payload), keyValueRequest(0));
    EXPECT_EQ(tinyalsa_test::openPcmCount(), 0);
}

TEST_F(EchoRoute, StopWithoutStreamsTouchesNothing) {
    // No daemon is started: route 1 makes no connection to it, and the stop function is called
    // directly.
    addCard(48000);
    set_echo_control(1, 1);  // opens the mixer
    // 0 is the result when there was no stream to close; with streams open the same function
    // returns 1, as LearnedI2sRateIsKeptWhenItCanNoLongerBeRead checks.
    EXPECT_EQ(stop_ecref_spkr_lpbk(), 0);
    EXPECT_TRUE(cardEvents().empty());
}

TEST_F(EchoRoute, MixerControlFunctions) {
    addCard(44100, kMicBias);
    EXPECT_EQ(get_i2s_sample_rate(), 0);  // no mixer open yet: nothing is found
    set_echo_control(1, 1);
    clearLog();
    EXPECT_EQ(get_i2s_sample_rate(), 44100);
    EXPECT_EQ(set_dsp_rate_inform_control(7), 1);
    EXPECT_EQ(set_ecref_spkr_control(1), 1);
    EXPECT_EQ(set_micbias_control(1), 0);
    EXPECT_EQ(
        countLogged(kTag, "set_micbias_control: Could not get ctl for mixer cmd - Mic Bias3 Enable",
                    6),
        1);
    EXPECT_EQ(tinyalsa_test::controlValues(0, kRateInform), (std::vector<int>{7}));
    EXPECT_EQ(choose_ecref_rate(), 1);
}

TEST_F(EchoRoute, MissingRateControlFallsBackToSixteenKilohertz) {
    addCard(48000, kI2sRate);
    startDaemon();
    set_echo_control(2, 1);
    EXPECT_EQ(
        countLogged(
            kTag, "get_i2s_sample_rate: Could not get ctl for mixer cmd - Primary MI2S SampleRate",
            6),
        2);
    EXPECT_EQ(countLogged(kTag, "choose_ecref_rate: Could not get sample rate", 6), 1);
    EXPECT_EQ(countLogged(kTag, "setting sample rate failed.Using 16K default", 6), 1);
    EXPECT_EQ(cardEvents(),
              (Strings{set(kLoopbackPath, 1), "open out rate=16000", "open in rate=16000",
                       "start out", "start in", set(kMicBias, 1)}));
}

TEST_F(EchoRoute, ReadableRateNeedsNoFallback) {
    addCard(32000);
    startDaemon();
    set_echo_control(2, 1);
    EXPECT_EQ(countLogged(kTag, "setting sample rate failed.Using 16K default"), 0);
    EXPECT_EQ(countLogged(kTag, "choose_ecref_rate: Could not get sample rate"), 0);
    EXPECT_EQ(tinyalsa_test::openPcmCount(), 2);
    set_echo_control(2, 0);
}

TEST_F(EchoRoute, LearnedI2sRateIsKeptWhenItCanNoLongerBeRead) {
    addCard(48000);
    set_echo_control(1, 1);  // opens the mixer
    EXPECT_EQ(choose_ecref_rate(), 1);
    tinyalsa_test::failOperation(tinyalsa_test::Op::kGetCtlByName, -1, 5, kI2sRate);
    EXPECT_EQ(start_ecref_spkr_lpbk(), 0);
    EXPECT_EQ(countLogged(kTag, "setting sample rate failed.Using 16K default"), 1);
    EXPECT_EQ(cardEvents(),
              (Strings{"open out rate=48000", "open in rate=48000", "start out", "start in"}));
    tinyalsa_test::clearFailures();
    EXPECT_EQ(stop_ecref_spkr_lpbk(), 1);
}

TEST_F(EchoRoute, FailedRateReadIsNoRate) {
    addCard(48000);
    startDaemon();
    set_echo_control(1, 1);  // opens the mixer
    tinyalsa_test::failOperation(tinyalsa_test::Op::kGetValue, -1, 5, kI2sRate);
    EXPECT_EQ(choose_ecref_rate(), 0);
    tinyalsa_test::clearEvents();
    set_echo_control(2, 1);  // 16 kHz default, and the DSP is not told of another rate
    EXPECT_EQ(cardEvents(),
              (Strings{set(kLoopbackPath, 1), "open out rate=16000", "open in rate=16000",
                       "start out", "start in", set(kMicBias, 1)}));
    tinyalsa_test::clearFailures();
    set_echo_control(2, 0);
}

}  // namespace
}  // namespace jovtest
