// Pause and resume, the lazy connection, reconnection after the daemon
// dropped it, and the disconnect callback's teardown.
#include <gtest/gtest.h>

#include "adspd_fake/fake_adspd.h"
#include "echo/echo_fixture.h"
#include "echo/echo_state.h"
#include "jov_echo_control.h"
#include "support/eventually.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

class EchoDaemon : public EchoTest {};

TEST_F(EchoDaemon, PauseAndResumeSendRecognitionControl) {
    startDaemon();
    EXPECT_EQ(pause_dsp(), 1);
    EXPECT_EQ(resume_dsp(), 1);
    ASSERT_TRUE(mDaemon->waitForBytes(16));
    EXPECT_EQ(daemonBytes(), std::string("\x00\x03\x00\x04\x00\x02\x00\x00"
                                         "\x00\x03\x00\x04\x00\x03\x00\x00",
                                         16));
    EXPECT_EQ(mDaemon->connections(), 1);
    EXPECT_EQ(countLogged(kTag, "ADSPD connection is stale.  Reconnecting...", 3), 1);
    EXPECT_EQ(countLogged(kTag, "ADSPD connected successfully", 3), 1);
    // The daemon's answers reach the recognition callback, which logs them.
    EXPECT_TRUE(eventually(
        [] { return countLogged(kTag, "received recognition control callback, status 0", 3) >= 2; },
        10000));
    EXPECT_EQ(countLogged(kTag, "received recognition control callback, status 0", 3), 2);
}

TEST_F(EchoDaemon, UnreachableDaemonCountsErrorsAndIsTriedAgain) {
    EXPECT_EQ(pause_dsp(), 0);
    EXPECT_EQ(countLogged(kTag, "Error -1 connecting to ADSPD", 6), 1);
    EXPECT_EQ(jov::echo::gAdspdErrorCount.load(), 1u);
    EXPECT_EQ(resume_dsp(), 0);
    EXPECT_EQ(jov::echo::gAdspdErrorCount.load(), 2u);

    startDaemon();  // now it listens: the next call connects
    EXPECT_EQ(check_adspd_ok(), 1);
    EXPECT_EQ(check_adspd_ok(), 1);
    EXPECT_TRUE(mDaemon->waitForConnections(1));  // the fake accepts on its own thread
    EXPECT_EQ(mDaemon->connections(), 1);
    EXPECT_EQ(countLogged(kTag, "ADSPD connection is stale.  Reconnecting...", 3), 3);
}

TEST_F(EchoDaemon, FailedSendCountsAnError) {
    startDaemon();
    ASSERT_EQ(check_adspd_ok(), 1);
    ASSERT_TRUE(mDaemon->waitForConnections(1));  // the fake holds the client's end
    mDaemon->stopReading();  // the client's sends fail once the fake has done so
    int result = 1;
    eventually([&result] { return (result = pause_dsp()) != 1; }, 10000);
    ASSERT_EQ(result, 0);
    const uint32_t errors = jov::echo::gAdspdErrorCount.load();
    EXPECT_GE(errors, 1u);
    EXPECT_TRUE(loggedContaining(
        kTag, "pausing DSP recognition (error count " + std::to_string(errors) + ")"));
    EXPECT_TRUE(loggedContaining(kTag, "Error -5 pausing DSP recognition"));
}

// The client calls no disconnect_cb when its owner disconnects: the echo
// control learns it from the first request refused for want of a connection.
TEST_F(EchoDaemon, AfterACallersDisconnectTheNextCallReconnects) {
    struct Request {
        const char* name;
        int (*call)();
        std::string wire;  // what the request sends
    };
    const Request requests[] = {
        {"send_ec_dsp(1)", [] { return send_ec_dsp(1); }, keyValueRequest(1)},
        {"pause_dsp", pause_dsp, std::string("\x00\x03\x00\x04\x00\x02\x00\x00", 8)},
        {"resume_dsp", resume_dsp, std::string("\x00\x03\x00\x04\x00\x03\x00\x00", 8)},
    };
    startDaemon();
    int connections = 0;
    for (const Request& r : requests) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(check_adspd_ok(), 1);
        ASSERT_TRUE(mDaemon->waitForConnections(++connections));
        adspd_disconnect();  // the caller ends the connection
        EXPECT_EQ(r.call(), 0);
        EXPECT_EQ(r.call(), 1) << "the echo control still believed it was connected";
        ASSERT_TRUE(mDaemon->waitForConnections(++connections));
        const auto sent = daemonMessages(static_cast<size_t>(connections / 2));
        EXPECT_EQ(sent.back().connection, connections);
        EXPECT_EQ(jovfake::encodeMessage(sent.back().command, sent.back().payload), r.wire);
        adspd_disconnect();
        jov::echo::resetForTest();
    }
}

TEST_F(EchoDaemon, DroppedConnectionTearsDownAndTheNextCallReconnects) {
    addCard(48000);
    startDaemon();
    set_echo_control(2, 1);
    ASSERT_EQ(tinyalsa_test::openPcmCount(), 2);
    daemonMessages(1);
    tinyalsa_test::clearEvents();

    mDaemon->hangUp();
    // The receive thread runs the teardown after the callback's log line:
    // its last control write comes last.
    const std::vector<std::string> teardown = {
        "close in", "close out", std::string("set ") + kLoopbackPath + "=0",
        std::string("set ") + kRateInform + "=0", std::string("set ") + kMicBias + "=0"};
    EXPECT_TRUE(eventually([&] { return cardEvents().size() >= teardown.size(); }, 10000));
    EXPECT_EQ(cardEvents(), teardown);
    EXPECT_EQ(countLogged(
                  kTag, "received DSP disconnect callback (disconnect count 1, error count 0)", 3),
              1);
    EXPECT_EQ(tinyalsa_test::openPcmCount(), 0);
    EXPECT_FALSE(jov::echo::gAdspdConnected.load());

    // The client finishes its disconnect after the callback; then the next
    // request connects again.
    EXPECT_TRUE(eventually([] { return send_ec_dsp(1) != 0; }, 10000));
    EXPECT_TRUE(mDaemon->waitForConnections(2));
    const auto sent = daemonMessages(2);
    EXPECT_EQ(sent.back().connection, 2);
    EXPECT_EQ(jovfake::encodeMessage(sent.back().command, sent.back().payload), keyValueRequest(1));
}

}  // namespace
}  // namespace jovtest
