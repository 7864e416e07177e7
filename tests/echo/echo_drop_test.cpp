// The daemon connection dropped at every point of every call: after each
// tinyalsa call the call makes (the simulated card's return hook, holding the
// call up until the client has seen the drop), and as the daemon receives
// each request of the call or accepts its connection. Whatever the point, the
// call ends in one of the echo reference's configurations, and the DSP has
// been told 1 on the connection that is up only when the reference is on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "adspd/adspd_internal.h"
#include "adspd/adspd_state.h"
#include "adspd_fake/fake_adspd.h"
#include "echo/echo_fixture.h"
#include "echo/echo_state.h"
#include "jov_adspd.h"
#include "jov_echo_control.h"
#include "support/eventually.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

// What the card shows of the echo reference.
struct Card {
    int streams;  // loopback streams open
    int path;
    int micBias;
    int rateInform;
    bool operator==(const Card& o) const {
        return streams == o.streams && path == o.path && micBias == o.micBias &&
               rateInform == o.rateInform;
    }
};
std::ostream& operator<<(std::ostream& out, const Card& c) {
    return out << "{streams " << c.streams << ", path " << c.path << ", mic bias " << c.micBias
               << ", rate " << c.rateInform << "}";
}

// The three configurations at an I2S rate of 48 kHz.
constexpr Card kCardOff = {0, 0, 0, 0};
constexpr Card kCardSpeakerLoopback = {2, 1, 1, 1};
constexpr Card kCardReference = {0, 0, 0, 1};
bool referenceOn(const Card& c) { return c == kCardSpeakerLoopback || c == kCardReference; }

enum class Start {
    kOff,
    kSpeakerLoopback,
    kReference,
    // The speaker loopback, its connection ended without a disconnect
    // callback and the link since found down (a caller's adspd_disconnect).
    kSpeakerLinkDown,
};

struct CallCase {
    const char* name;
    Start start;
    std::function<void()> call;
    // Where a drop at one of the call's tinyalsa steps leaves the card: the
    // configuration asked for when the call tells the DSP afterwards, else
    // what the teardown leaves. A drop at a daemon request comes after the
    // call's last step: it always leaves the reference off.
    Card afterCardDrop;
};

constexpr uint16_t kMarkerCommand = 0x7777;

class EchoDropFixture : public EchoTest {
protected:
    // A fresh card and daemon, and the echo reference in `start` on a live
    // connection.
    void enter(Start start) {
        restartWithCard(48000);
        ASSERT_EQ(check_adspd_ok(), 1);
        ASSERT_TRUE(mDaemon->waitForConnections(1));
        size_t told = 0;
        switch (start) {
            case Start::kOff:
                set_echo_control(1, 1);  // opens the mixer
                break;
            case Start::kSpeakerLoopback:
            case Start::kSpeakerLinkDown:
                set_echo_control(2, 1);
                told = 1;
                break;
            case Start::kReference:
                set_echo_control(4, 1);
                told = 1;
                break;
        }
        ASSERT_TRUE(mDaemon->waitForMessages(told));
        if (start == Start::kSpeakerLinkDown) {
            adspd_disconnect();
            ASSERT_TRUE(mDaemon->waitForClientGone());
            jov::echo::gAdspdConnected.store(false);
        }
        tinyalsa_test::clearEvents();
        mMessagesBefore = mDaemon->messages().size();
        mConnectionsBefore = mDaemon->connections();
    }

    // Hangs up and holds the caller until the client has seen it: the
    // disconnect callback has run and the client has closed the socket.
    void dropNow() {
        const uint32_t before = jov::echo::gAdspdDisconnectCount.load();
        // The fake accepts on its own thread: a connection the client has
        // just made may not be in its hands yet.
        ASSERT_TRUE(eventually([this] { return mDaemon->clientConnected(); }));
        mDaemon->hangUp();
        ASSERT_TRUE(settled(before + 1));
    }
    static bool settled(uint32_t disconnects) {
        return eventually([disconnects] {
            return jov::echo::gAdspdDisconnectCount.load() >= disconnects &&
                   jov::gAdspdSocket.load() < 0;
        });
    }

    // Once everything the call sent has arrived (a marker sent after it has),
    // the messages it sent on the connection that is up now.
    std::vector<jovfake::AdspdMessage> sentOnLiveConnection() {
        std::vector<jovfake::AdspdMessage> sent;
        if (jov::gAdspdSocket.load() < 0) return sent;
        EXPECT_EQ(jov::adspd_send_msg(kMarkerCommand, 0, nullptr), 0);
        std::vector<jovfake::AdspdMessage> all;
        EXPECT_TRUE(eventually([&] {
            all = mDaemon->messages();
            return !all.empty() && all.back().command == kMarkerCommand;
        }));
        const int live = all.back().connection;
        for (size_t i = mMessagesBefore; i + 1 < all.size(); ++i) {
            if (all[i].connection == live) sent.push_back(all[i]);
        }
        return sent;
    }

    // The last key-value request to the DSP on the live connection: its
    // value, or -1 when there is none.
    int toldOnLiveConnection() {
        int told = -1;
        for (const jovfake::AdspdMessage& m : sentOnLiveConnection()) {
            if (m.command == ADSPD_CMD_KEY_VALUE) told = static_cast<uint8_t>(m.payload.back());
        }
        return told;
    }

    static Card card() {
        return {tinyalsa_test::openPcmCount(), tinyalsa_test::controlValues(0, kLoopbackPath).at(0),
                tinyalsa_test::controlValues(0, kMicBias).at(0),
                tinyalsa_test::controlValues(0, kRateInform).at(0)};
    }

    void expectEndState(const Card& expected) {
        const Card now = card();
        EXPECT_EQ(now, expected);
        const int told = toldOnLiveConnection();
        if (referenceOn(now)) {
            EXPECT_EQ(told, 1) << "the reference is on and the DSP does not know it";
        } else {
            EXPECT_NE(told, 1) << "the DSP was told 1 with the reference off";
        }
    }

    size_t mMessagesBefore = 0;
    int mConnectionsBefore = 0;
};

class EchoDrop : public EchoDropFixture, public ::testing::WithParamInterface<CallCase> {};

TEST_P(EchoDrop, EveryDropPointEndsInAConfiguration) {
    const CallCase& c = GetParam();

    // The undisturbed call: how many tinyalsa calls, requests and connects.
    enter(c.start);
    int steps = 0;
    tinyalsa_test::setReturnHook([&steps] { ++steps; });
    c.call();
    tinyalsa_test::setReturnHook(nullptr);
    const size_t requests = sentOnLiveConnection().size();
    const bool connects = mDaemon->connections() > mConnectionsBefore;
    ASSERT_GT(steps + requests + (connects ? 1 : 0), 0u) << "no point to drop at";

    for (int step = 1; step <= steps; ++step) {
        SCOPED_TRACE("dropped after tinyalsa call " + std::to_string(step) + " of " +
                     std::to_string(steps));
        enter(c.start);
        ASSERT_TRUE(mDaemon->clientConnected());
        int seen = 0;
        tinyalsa_test::setReturnHook([&] {
            if (++seen == step) dropNow();
        });
        c.call();
        tinyalsa_test::setReturnHook(nullptr);
        ASSERT_EQ(jov::echo::gAdspdDisconnectCount.load(), 1u);
        expectEndState(c.afterCardDrop);
    }

    for (size_t request = 1; request <= requests; ++request) {
        SCOPED_TRACE("dropped at request " + std::to_string(request) + " of " +
                     std::to_string(requests));
        enter(c.start);
        mDaemon->hangUpOnMessage(request);
        c.call();
        ASSERT_TRUE(settled(1));
        expectEndState(kCardOff);
    }

    if (connects) {
        SCOPED_TRACE("dropped as the daemon accepted the connection");
        enter(c.start);
        mDaemon->hangUpOnAccept();
        c.call();
        ASSERT_TRUE(settled(1));
        expectEndState(kCardOff);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EchoCalls, EchoDrop,
    ::testing::Values(
        CallCase{"speakerOn", Start::kOff, [] { set_echo_control(2, 1); }, kCardSpeakerLoopback},
        CallCase{"referenceRoute6", Start::kSpeakerLoopback, [] { set_echo_control(6, 1); },
                 kCardReference},
        CallCase{"referenceRoute4", Start::kSpeakerLoopback, [] { set_echo_control(4, 1); },
                 kCardReference},
        CallCase{"switchOff", Start::kSpeakerLoopback, [] { set_echo_control(2, 0); }, kCardOff},
        CallCase{"sendEcDsp1", Start::kSpeakerLoopback, [] { send_ec_dsp(1); }, kCardOff},
        CallCase{"sendEcDsp0", Start::kOff, [] { send_ec_dsp(0); }, kCardOff},
        CallCase{"pauseDsp", Start::kSpeakerLoopback, [] { pause_dsp(); }, kCardOff},
        CallCase{"resumeDsp", Start::kReference, [] { resume_dsp(); }, kCardOff},
        CallCase{"checkAdspdOk", Start::kSpeakerLinkDown, [] { check_adspd_ok(); }, kCardOff},
        CallCase{"startLoopback", Start::kOff, [] { start_ecref_spkr_lpbk(); }, kCardOff},
        CallCase{"stopLoopback", Start::kSpeakerLoopback, [] { stop_ecref_spkr_lpbk(); }, kCardOff},
        CallCase{"rateInformControl", Start::kOff, [] { set_dsp_rate_inform_control(1); },
                 kCardOff},
        // The raw path setter: the teardown leaves the path alone without a
        // stream open.
        CallCase{"loopbackPathControl", Start::kOff, [] { set_ecref_spkr_control(1); },
                 Card{0, 1, 0, 0}},
        CallCase{"micBiasControl", Start::kOff, [] { set_micbias_control(1); }, kCardOff},
        CallCase{"i2sSampleRate", Start::kSpeakerLoopback, [] { get_i2s_sample_rate(); }, kCardOff},
        CallCase{"chooseRate", Start::kReference, [] { choose_ecref_rate(); }, kCardOff}),
    [](const auto& callCase) { return std::string(callCase.param.name); });

// The drop of the reported fault, and drops that keep coming.
class EchoDropRepeated : public EchoDropFixture {};

TEST_F(EchoDropRepeated, AfterTheLoopbackStartedTheDropIsRedoneOnTheNewConnection) {
    enter(Start::kOff);
    tinyalsa_test::setReturnHook([this] {
        // The last step before the DSP is told: the mic bias.
        const auto events = tinyalsa_test::events();
        if (jov::echo::gAdspdDisconnectCount.load() == 0 && !events.empty() &&
            events.back().control == kMicBias) {
            dropNow();
        }
    });
    set_echo_control(2, 1);
    tinyalsa_test::setReturnHook(nullptr);
    EXPECT_EQ(tinyalsa_test::openPcmCount(), 2);
    // The fake counts a connection when its own thread accepts it.
    EXPECT_TRUE(mDaemon->waitForConnections(2));
    EXPECT_EQ(mDaemon->connections(), 2);
    expectEndState(kCardSpeakerLoopback);
}

TEST_F(EchoDropRepeated, ADaemonThatDropsEveryConnectionLeavesTheReferenceOff) {
    enter(Start::kOff);
    tinyalsa_test::setReturnHook([this] {
        if (jov::gAdspdSocket.load() >= 0) dropNow();
    });
    set_echo_control(2, 1);
    tinyalsa_test::setReturnHook(nullptr);
    EXPECT_EQ(countLogged(kTag, "setEchoControl Failed to send ec to DSP", 6), 1);
    expectEndState(kCardOff);
}

TEST_F(EchoDropRepeated, ADropWithTheDaemonGoneLeavesTheReferenceOff) {
    enter(Start::kOff);
    tinyalsa_test::setReturnHook([this] {
        if (mDaemon == nullptr || !mDaemon->clientConnected()) return;
        dropNow();
        mDaemon.reset();  // nothing listens any more
    });
    set_echo_control(2, 1);
    tinyalsa_test::setReturnHook(nullptr);
    EXPECT_EQ(countLogged(kTag, "Error -1 connecting to ADSPD", 6), 1);
    EXPECT_EQ(countLogged(kTag, "setEchoControl Failed to send ec to DSP", 6), 1);
    EXPECT_EQ(card(), kCardOff);
}

}  // namespace
}  // namespace jovtest
