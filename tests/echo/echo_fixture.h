// The echo control against the simulated card 0 (its four controls and the
// loopback device 63 in both directions) and a fake daemon on a temporary
// socket. Every test starts from the load-time state.
#ifndef JOV_TESTS_ECHO_FIXTURE_H
#define JOV_TESTS_ECHO_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adspd_fake/fake_adspd.h"
#include "support/temp_dir.h"
#include "tinyalsa_test.h"

namespace jovtest {

extern const char kRateInform[];
extern const char kLoopbackPath[];
extern const char kI2sRate[];
extern const char kMicBias[];
constexpr char kTag[] = "audio_hw_qd";

class EchoTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Card 0 with the four controls (I2S rate `i2sRate`) and both loopback
    // directions; `skip` names a control to leave out.
    void addCard(int i2sRate, const std::string& skip = "");
    void startDaemon();
    // Back to the load-time state within one test: disconnected, the echo
    // control reset, a new card (I2S rate `i2sRate`) and a new daemon.
    void restartWithCard(int i2sRate);

    // Key-value and recognition requests the daemon received, as wire bytes.
    std::string daemonBytes();
    // Waits until the daemon holds `count` messages.
    std::vector<jovfake::AdspdMessage> daemonMessages(size_t count);

    // Control writes and stream events recorded by the card, as text:
    // "set <control>=<v>", "open out|in rate=<r>", "start out|in", "close out|in".
    std::vector<std::string> cardEvents();

    TempDir mDir;
    std::string mSocketPath;
    std::unique_ptr<jovfake::FakeAdspd> mDaemon;
};

// Wire bytes of the key-value request (2, enable).
std::string keyValueRequest(int enable);

}  // namespace jovtest

#endif  // JOV_TESTS_ECHO_FIXTURE_H
