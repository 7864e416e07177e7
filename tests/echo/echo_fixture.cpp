/*
 * Puts the echo control, the simulated card and the fake daemon into a known state around each
 * test, and turns what they recorded into text that tests can compare. Setup supplies neither card
 * nor daemon; a test adds those it needs, so leaving one out is itself a test condition. The
 * client finds the fake through an overridden socket path, which stays in force until teardown.
 */
#include "echo/echo_fixture.h"

#include "common/builtin_paths.h"
#include "echo/echo_state.h"
#include "jov_adspd.h"
#include "support/log_capture.h"

namespace jovtest {

const char kRateInform[] = "EC_REF_16k Port Config PRI_MI2S_RX";
const char kLoopbackPath[] = "PRI_MI2S_RX Port Mixer QUAT_MI2S_TX";
const char kI2sRate[] = "Primary MI2S SampleRate";
const char kMicBias[] = "Mic Bias3 Enable";

void EchoTest::SetUp() {
    clearLog();
    tinyalsa_test::reset();
    mSocketPath = mDir.file("adspdsock");
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kAdspdSocket, mSocketPath.c_str());
}

void EchoTest::TearDown() {
    // Disconnecting comes first because the client runs no disconnect callback when its owner ends
    // the connection. Destroying the daemon first would look like a drop and start the echo
    // teardown on the receive thread.
    adspd_disconnect();
    jov::echo::resetForTest();
    mDaemon.reset();
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kAdspdSocket, nullptr);
    // Has to precede the card reset to judge the streams the test left behind.
    EXPECT_EQ(tinyalsa_test::openPcmCount(), 0);
    tinyalsa_test::reset();
}

// The log isn't cleared here, so counts of logged lines add up across restarts within one test.
void EchoTest::restartWithCard(int i2sRate) {
    adspd_disconnect();
    jov::echo::resetForTest();
    // The old daemon must go before startDaemon() builds another on the same socket path.
    mDaemon.reset();
    tinyalsa_test::reset();
    addCard(i2sRate);
    startDaemon();
}

void EchoTest::addCard(int i2sRate, const std::string& skip) {
    tinyalsa_test::addCard(0);
    for (const char* name : {kRateInform, kLoopbackPath, kMicBias}) {
        if (skip != name) tinyalsa_test::addControl(0, name);
    }
    if (skip != kI2sRate) tinyalsa_test::addControl(0, kI2sRate, 1, 0, 384000, i2sRate);
    tinyalsa_test::addPcm(0, 63, PCM_OUT);
    tinyalsa_test::addPcm(0, 63, PCM_IN);
    // Drops anything recorded while building the card, leaving only what the code under test does.
    tinyalsa_test::clearEvents();
}

void EchoTest::startDaemon() {
    mDaemon = std::make_unique<jovfake::FakeAdspd>(mSocketPath);
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_TRUE(mDaemon->listening());
    mDaemon->setResponder([](const jovfake::AdspdMessage& m) { return jovfake::okResponse(m); });
}

std::vector<jovfake::AdspdMessage> EchoTest::daemonMessages(size_t count) {
    // On a timeout the test is marked failed, but the messages received so far are still returned.
    EXPECT_TRUE(mDaemon->waitForMessages(count))
        << "daemon messages: " << mDaemon->messages().size();
    return mDaemon->messages();
}

std::string EchoTest::daemonBytes() { return mDaemon != nullptr ? mDaemon->received() : ""; }

std::vector<std::string> EchoTest::cardEvents() {
    std::vector<std::string> out;
    for (const tinyalsa_test::Event& e : tinyalsa_test::events()) {
        // PCM_OUT is zero in tinyalsa, so only the PCM_IN bit can tell the directions apart.
        const char* dir = (e.flags & PCM_IN) != 0 ? "in" : "out";
        switch (e.kind) {
            case tinyalsa_test::EventKind::kSetValue:
                out.push_back("set " + e.control + "=" + std::to_string(e.values.at(0)));
                break;
            case tinyalsa_test::EventKind::kPcmOpen:
                out.push_back(std::string("open ") + dir +
                              " rate=" + std::to_string(e.config.rate));
                break;
            case tinyalsa_test::EventKind::kPcmStart:
                out.push_back(std::string("start ") + dir);
                break;
            case tinyalsa_test::EventKind::kPcmClose:
                out.push_back(std::string("close ") + dir);
                break;
            // Other kinds of event are left out, so expected lists needn't mention them.
            default:
                break;
        }
    }
    return out;
}

// With enable 1 this gives 12 bytes: command 00 0F, length 00 08, then 00 00 00 02 and 00 00 00
// 01.
std::string keyValueRequest(int enable) {
    return jovfake::encodeMessage(15,
                                  jovfake::be32(2) + jovfake::be32(static_cast<uint32_t>(enable)));
}

}  // namespace jovtest
