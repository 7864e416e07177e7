// Out of memory at every allocation in turn (memory/alloc_sweep.h) in the set-up
// and tear-down of the echo reference and of the daemon client, against the
// simulated card and the fake daemon.
#include <gtest/gtest.h>

#include "echo/echo_fixture.h"
#include "echo/echo_state.h"
#include "jov_adspd.h"
#include "jov_echo_control.h"
#include "memory/alloc_sweep.h"
#include "support/log_capture.h"
#include "tinyalsa_test.h"

namespace {

using jovtest::AllocProbe;
using jovtest::armed;
using jovtest::errorLines;
using jovtest::sweep;

// --- The echo reference and the daemon client: set-up and tear-down.

class EchoSweep : public jovtest::EchoTest {
protected:
    // The state every run starts from, as the fixture makes it for a test.
    void freshRun() {
        adspd_disconnect();
        jov::echo::resetForTest();
        mDaemon.reset();
        tinyalsa_test::reset();
        addCard(48000);
        startDaemon();
        jovtest::clearLog();
    }
};

TEST_F(EchoSweep, SpeakerReferenceOnAndOff) {
    jovtest::setLogEcho(false);
    const size_t swept = sweep([&](AllocProbe& probe, size_t) {
        freshRun();
        armed(probe, [] { set_echo_control(2, 1); });
        armed(probe, [] { set_echo_control(2, 0); });
        armed(probe, [] { adspd_disconnect(); });
        EXPECT_EQ(tinyalsa_test::openPcmCount(), 0) << "a loopback stream left open";
        // Whatever failed, the control works again.
        set_echo_control(2, 1);
        EXPECT_EQ(tinyalsa_test::openPcmCount(), 2);
        set_echo_control(2, 0);
        EXPECT_EQ(tinyalsa_test::openPcmCount(), 0);
    });
    EXPECT_GT(swept, 0u) << "the mixer and the streams";
    jovtest::setLogEcho(true);
}

void onDisconnect() {}
void onKeyValue(int, int32_t, int32_t) {}

TEST_F(EchoSweep, DaemonConnectRequestAndDisconnect) {
    jovtest::setLogEcho(false);
    static const adspd_callbacks callbacks = [] {
        adspd_callbacks c{};
        c.disconnect_cb = onDisconnect;
        c.key_value_cb = onKeyValue;
        return c;
    }();
    // Connecting allocates little on the caller's thread, if anything (the
    // receive thread's stack is mapped, and glibc may allocate the thread's
    // bookkeeping): the run that refuses everything matters most.
    sweep([&](AllocProbe& probe, size_t) {
        freshRun();
        const int connected =
            armed(probe, [] { return adspd_connect_ver(ADSPD_LIB_VERSION, &callbacks); });
        if (connected == 0) {
            EXPECT_EQ(armed(probe, [] { return adspd_key_value(2, 0); }), 0);
        } else {
            EXPECT_LT(connected, 0);
            EXPECT_GT(errorLines(), 0u)
                << "connect failed (" << connected << ") without a log line";
        }
        armed(probe, [] { adspd_disconnect(); });
        // The client connects again.
        EXPECT_EQ(adspd_connect_ver(ADSPD_LIB_VERSION, &callbacks), 0);
        EXPECT_EQ(adspd_key_value(2, 0), 0);
        adspd_disconnect();
    });
    jovtest::setLogEcho(true);
}

}  // namespace
