// The daemon as jovaudio-check reports it, through the library's own client,
// against the fake daemon: every outcome of the socket, the connection and
// the --write round trip.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "adspd_fake/fake_adspd.h"
#include "common/pacing.h"
#include "daemon_check.h"
#include "jov_adspd.h"
#include "support/eventually.h"
#include "tools/check_fixture.h"

namespace jovtest {
namespace {

using jovcheck::Result;
using jovcheck::Status;

using DaemonCheck = CheckTest;

// Without write the check only connects and sends no bytes. With write it also sends one key-value
// message and compares the answer.
TEST_F(DaemonCheck, ConnectsAndWithWriteMakesOneRoundTrip) {
    jovcheck::Report report = run(jovcheck::checkDaemon);
    EXPECT_EQ(only(report, "daemon.socket").reason, "exists");
    EXPECT_EQ(only(report, "daemon.connect").reason, "takes a connection with version 2");
    EXPECT_TRUE(report.of("daemon.key_value").empty());
    // Waiting for the client to leave first means received() is judged once the exchange is over,
    // not in the middle of it.
    EXPECT_TRUE(mDaemon->waitForClientGone());
    EXPECT_EQ(mDaemon->received(), "");

    report = run(jovcheck::checkDaemon, /*write=*/true);
    const Result trip = only(report, "daemon.key_value");
    EXPECT_EQ(trip.status, Status::kOk);
    EXPECT_EQ(trip.reason, "key 2, value 0 (echo control off) answered with key 2, value 0");
    // Both runs used the same daemon, one connection each, so the round trip shares the connection
    // that daemon.connect reports.
    EXPECT_EQ(mDaemon->connections(), 2);
    EXPECT_TRUE(mDaemon->waitForClientGone());
}

TEST_F(DaemonCheck, NoSocketFails) {
    stopDaemon();
    const jovcheck::Report report = run(jovcheck::checkDaemon);
    const Result result = only(report, "daemon.socket");
    EXPECT_EQ(result.status, Status::kFail);
    EXPECT_EQ(result.subject, socketPath());
    EXPECT_EQ(result.reason, "No such file or directory");
    // A missing socket ends the check there: no connection is tried, so no second failure for the
    // same cause is reported.
    EXPECT_TRUE(report.of("daemon.connect").empty());
}

TEST_F(DaemonCheck, AFileThatIsNoSocketFails) {
    stopDaemon();
    // The path now exists as an ordinary file, so the failure has to come from looking at the
    // file's type.
    writeFile(socketPath(), "");
    const Result result = only(run(jovcheck::checkDaemon), "daemon.socket");
    EXPECT_EQ(result.status, Status::kFail);
    EXPECT_EQ(result.reason, "exists, but is not a socket");
}

// A socket left by a daemon that is gone: bound, nobody listening.
TEST_F(DaemonCheck, ASocketNobodyListensOnRefuses) {
    stopDaemon();
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed address and the -1 leave a terminating zero after the copied path, even for one
    // that fills the array.
    strncpy(address.sun_path, socketPath().c_str(), sizeof(address.sun_path) - 1);
    // bind alone creates the socket file. Since listen is never called, the socket check passes
    // and connecting gets ECONNREFUSED.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const jovcheck::Report report = run(jovcheck::checkDaemon);
    close(fd);
    EXPECT_EQ(only(report, "daemon.socket").status, Status::kOk);
    const Result result = only(report, "daemon.connect");
    EXPECT_EQ(result.status, Status::kFail);
    EXPECT_EQ(result.reason, "refused: Connection refused");
}

TEST_F(DaemonCheck, RoundTripFailures) {
    // A refusal.
    mDaemon->replyOnce(ADSPD_CMD_KEY_VALUE, jovfake::encodeResponse(ADSPD_CMD_KEY_VALUE, 3));
    EXPECT_EQ(only(run(jovcheck::checkDaemon, true), "daemon.key_value").reason,
              "key 2, value 0 answered with status -5");
    // A hang-up instead of the answer.
    mDaemon->hangUpOnMessage(1);
    EXPECT_EQ(only(run(jovcheck::checkDaemon, true), "daemon.key_value").reason,
              "the daemon closed the connection instead of answering");
    // Silence, for the check's second (paced down here).
    mDaemon->setResponder([](const jovfake::AdspdMessage&) { return std::string(); });
    // Waits are divided by 10, so the 1000 ms limit passes in about 100 ms, while the reason still
    // names the unscaled limit. The fixture's TearDown sets the divisor back to 1.
    jov::setPaceDivisorForTest(10);
    const Result silent = only(run(jovcheck::checkDaemon, true), "daemon.key_value");
    EXPECT_EQ(silent.status, Status::kFail);
    EXPECT_EQ(silent.reason, "no answer within 1000 ms");
}

// A daemon that is alive but stuck at each step: every check ends, with the
// failure that names the step.
TEST_F(DaemonCheck, AStuckDaemonFailsTheStepItIsStuckAtAndTheCheckEnds) {
    // One way to be stuck: prepare puts a fresh daemon into that state, and check and reason give
    // the failure it must lead to. The lambdas in the table capture nothing, which lets them
    // convert to plain function pointers.
    struct Environment {
        const char* name;
        void (*prepare)(jovfake::FakeAdspd&);
        const char* check;
        const char* reason;
    };
    const Environment environments[] = {
        {"listen queue full", [](jovfake::FakeAdspd& d) { d.fillListenQueue(); }, "daemon.connect",
         "no connection within 100 ms: its listen queue is full, so the daemon accepts nothing "
         "(alive but stuck)"},
        {"never accepts", [](jovfake::FakeAdspd& d) { d.stopAccepting(); }, "daemon.key_value",
         "no answer within 1000 ms"},
        {"never reads", [](jovfake::FakeAdspd& d) { d.stallReading(); }, "daemon.key_value",
         "no answer within 1000 ms"},
        {"answers half a message",
         [](jovfake::FakeAdspd& d) {
             d.setResponder([](const jovfake::AdspdMessage& m) {
                 const std::string answer = jovfake::okResponse(m);
                 // An answer of n bytes is cut to n / 2 and the rest never comes, so receiving
                 // some bytes must not count as being answered or extend the wait without end.
                 return answer.substr(0, answer.size() / 2);
             });
         },
         "daemon.key_value", "no answer within 1000 ms"},
    };
    jov::setPaceDivisorForTest(10);  // the check's second for an answer
    for (const Environment& environment : environments) {
        SCOPED_TRACE(environment.name);
        mDaemon.reset();  // first: it removes its socket file as it goes
        mDaemon = std::make_unique<jovfake::FakeAdspd>(socketPath());
        ASSERT_TRUE(mDaemon->listening());
        // The daemon is put into its state before the check connects, so the check meets it from
        // the first step.
        environment.prepare(*mDaemon);
        jovcheck::Report report;
        returnsWithin(environment.name, [&] { report = run(jovcheck::checkDaemon, true); });
        // Only the full listen queue fails at daemon.connect. The kernel completes a connection to
        // a listening socket before the daemon accepts it, so a daemon that never accepts is
        // noticed only when its answer fails to come.
        const Result result = only(report, environment.check);
        EXPECT_EQ(result.status, Status::kFail);
        EXPECT_EQ(result.reason, environment.reason);
    }
}

}  // namespace
}  // namespace jovtest
