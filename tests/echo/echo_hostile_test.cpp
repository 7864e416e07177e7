// The echo control against hostile daemons: alive but stuck at each step of
// the exchange, or sending what no daemon should. One row per environment.
// In each, the audio module's calls return (the harness turns a hang into a
// failure) with the row's result and error lines, and a connection the
// environment ended has been torn down (streams closed, controls 0).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "adspd_fake/fake_adspd.h"
#include "echo/echo_fixture.h"
#include "echo/echo_state.h"
#include "jov_echo_control.h"
#include "support/eventually.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

using jovfake::AdspdMessage;
using jovfake::FakeAdspd;

constexpr char kClientTag[] = "ADSPD_LIB";
// Longer than any bound of the daemon client (5 s for a message to arrive
// whole).
constexpr int kEndWaitMs = 20000;
constexpr uint16_t kKeyValue = 15;

class EchoHostile;

struct Environment {
    const char* name;
    std::function<void(FakeAdspd&)> prepare;  // what the daemon does wrong
    std::function<int(EchoHostile&)> act;     // the audio module's calls; their result
    int result;
    std::vector<std::string> errors;  // the echo control's error lines, in any order
    const char* clientError;          // the daemon client's one error line; nullptr: none
    uint32_t disconnects;             // disconnect callbacks the environment leads to
};

// gtest names a failing row by this.
void PrintTo(const Environment& environment, std::ostream* out) { *out << environment.name; }

class EchoHostile : public EchoTest, public ::testing::WithParamInterface<Environment> {
public:
    FakeAdspd& daemon() { return *mDaemon; }
};

std::string keyValueAnswer() {
    return jovfake::encodeResponse(kKeyValue, 0, jovfake::be32(2) + jovfake::be32(1));
}

// Answers every request with the first `bytes` of a key-value answer.
void answerWithPartOfAMessage(FakeAdspd& daemon, size_t bytes) {
    daemon.setResponder([bytes](const AdspdMessage&) { return keyValueAnswer().substr(0, bytes); });
}

void answerNothing(FakeAdspd& daemon) {
    daemon.setResponder([](const AdspdMessage&) { return std::string(); });
}

const Environment kEnvironments[] = {
    {"ListenQueueFull",
     [](FakeAdspd& d) { d.fillListenQueue(); },
     [](EchoHostile&) { return pause_dsp(); },
     0,
     {"Error -1 connecting to ADSPD"},
     nullptr,
     0},
    // Every call that connects meets it once and goes on without the DSP.
    {"ListenQueueFullForEveryCall",
     [](FakeAdspd& d) { d.fillListenQueue(); },
     [](EchoHostile&) {
         const int told = check_adspd_ok() + pause_dsp() + resume_dsp() + send_ec_dsp(1);
         set_echo_control(2, 1);
         const int open = tinyalsa_test::openPcmCount();
         set_echo_control(6, 1);
         set_echo_control(2, 0);
         return told + 10 * open + 100 * tinyalsa_test::openPcmCount();
     },
     20,
     {"Error -1 connecting to ADSPD", "Error -1 connecting to ADSPD",
      "Error -1 connecting to ADSPD", "Error -1 connecting to ADSPD",
      "Error -1 connecting to ADSPD", "setEchoControl Failed to send ec to DSP",
      "Error -1 connecting to ADSPD", "setEchoControl Failed to send ec to DSP",
      "Error -1 connecting to ADSPD", "setEchoControl: failed to send ec to DSP"},
     nullptr,
     0},
    // pause_dsp waits in the connect while another audio thread switches the
    // reference on: both return, and the switch goes on without the DSP.
    {"ListenQueueFullWhileAnotherThreadSwitches",
     [](FakeAdspd& d) { d.fillListenQueue(); },
     [](EchoHostile&) {
         std::thread other([] { set_echo_control(2, 1); });
         const int paused = pause_dsp();
         other.join();
         return paused + 10 * tinyalsa_test::openPcmCount();
     },
     20,
     {"Error -1 connecting to ADSPD", "Error -1 connecting to ADSPD",
      "setEchoControl Failed to send ec to DSP"},
     nullptr,
     0},
    {"NeverAccepts",
     [](FakeAdspd& d) { d.stopAccepting(); },
     [](EchoHostile&) { return pause_dsp(); },
     1,
     {},
     nullptr,
     0},
    // Requests pile up in the socket until it is full; the one that can't go
    // out in time fails, and the connection it shut down is torn down.
    {"AcceptsButNeverReads",
     [](FakeAdspd& d) { d.stallReading(); },
     [](EchoHostile&) {
         int paused = 1;
         for (int i = 0; i < 100000 && paused == 1; ++i) paused = pause_dsp();
         return paused;
     },
     0,
     {"Error -5 pausing DSP recognition (error count 1)"},
     "Sending command 0x0003 took more than 1000 ms; shutting the connection down",
     1},
    {"ReadsButNeverReplies",
     answerNothing,
     [](EchoHostile&) { return pause_dsp(); },
     1,
     {},
     nullptr,
     0},
    {"StopsInsideAnAnswer",
     [](FakeAdspd& d) { answerWithPartOfAMessage(d, 9); },
     [](EchoHostile&) {
         set_echo_control(2, 1);
         return tinyalsa_test::openPcmCount();
     },
     2,
     {},
     "Daemon stopped in the middle of a message (9 of 14 bytes in 5000 ms); closing the connection",
     1},
    {"HangsUpInsideAnAnswer",
     answerNothing,
     [](EchoHostile& t) {
         set_echo_control(2, 1);
         const int open = tinyalsa_test::openPcmCount();
         if (!t.daemon().waitForMessages(1) || !t.daemon().send(keyValueAnswer().substr(0, 7))) {
             return -1;
         }
         t.daemon().hangUp();
         return open;
     },
     2,
     {},
     "Daemon closed the connection in the middle of a message (7 of 14 bytes)",
     1},
    {"SendsGarbage",
     answerNothing,
     [](EchoHostile& t) {
         const int told = send_ec_dsp(1);
         if (!t.daemon().waitForMessages(1) ||
             !t.daemon().send(std::string("\x12\x34\x00\x03\x01\x02\x03", 7) + keyValueAnswer())) {
             return -1;
         }
         // The answer sent after the garbage still arrives.
         const bool answered = eventually([] {
             return countLogged(kTag, "received key value control callback, status 0", 3) == 1;
         });
         return answered ? told : -2;
     },
     1,
     {},
     "Ignoring unknown message: cmd=0x1234",
     0},
};

std::vector<std::string> errorsOf(const char* tag) {
    std::vector<std::string> errors;
    for (const LogEntry& entry : loggedEntries()) {
        if (entry.tag == tag && entry.priority == 6) errors.push_back(entry.text);
    }
    std::sort(errors.begin(), errors.end());
    return errors;
}

TEST_P(EchoHostile, EndsInAnErrorOrALogLineWithoutHanging) {
    const Environment& environment = GetParam();
    addCard(48000);
    set_echo_control(1, 1);  // only opens the mixer, as the audio module's first call
    startDaemon();
    environment.prepare(*mDaemon);
    int result = 0;
    returnsWithin(environment.name, [&] { result = environment.act(*this); });
    EXPECT_EQ(result, environment.result);
    if (environment.disconnects > 0) {
        EXPECT_TRUE(eventually(
            [&] { return jov::echo::gAdspdDisconnectCount.load() >= environment.disconnects; },
            kEndWaitMs));
        // The teardown runs on the client's receive thread: nothing of the
        // reference stays up. The mic bias is its last write, after the
        // streams are closed.
        EXPECT_TRUE(eventually(
            [] {
                return tinyalsa_test::openPcmCount() == 0 &&
                       tinyalsa_test::controlValues(0, kMicBias) == std::vector<int>{0};
            },
            kEndWaitMs));
        EXPECT_EQ(tinyalsa_test::openPcmCount(), 0);
        EXPECT_EQ(tinyalsa_test::controlValues(0, kMicBias), std::vector<int>{0});
    }
    returnsWithin("adspd_disconnect", [] { adspd_disconnect(); });
    EXPECT_EQ(jov::echo::gAdspdDisconnectCount.load(), environment.disconnects);
    std::vector<std::string> expected = environment.errors;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(errorsOf(kTag), expected);
    EXPECT_EQ(errorsOf(kClientTag), environment.clientError != nullptr
                                        ? std::vector<std::string>{environment.clientError}
                                        : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Environments, EchoHostile, ::testing::ValuesIn(kEnvironments),
                         [](const ::testing::TestParamInfo<Environment>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace jovtest
