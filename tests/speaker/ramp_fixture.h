// Set-up of the safety ramp tests: the amplifier card (so every trim shows up
// as a write to "NXP Volume"), a settable wall clock and helpers to bring the
// earpiece and loudspeaker into a given state.
#ifndef JOV_TESTS_SPEAKER_RAMP_FIXTURE_H
#define JOV_TESTS_SPEAKER_RAMP_FIXTURE_H

#include <memory>
#include <vector>

#include "speaker/speaker_fixture.h"

namespace jovtest {

class RampTest : public SpeakerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the helper on the amplifier card.
    TestHelper& makeHelper();
    // Makes the helper on a card of the software path instead.
    TestHelper& makeSoftwareHelper();
    TestHelper& helper() { return *mHelper; }

    // Sets the wall clock to sec seconds and usec microseconds.
    static void setClock(long sec, long usec = 0);
    // Earpiece on at `on`, off at `off` (seconds as doubles, exact to 1 ms).
    void earpieceUse(double on, double off);
    static void setClockAt(double seconds);

    // Every trim written to the amplifier so far.
    static std::vector<int> trace();
    // Waits until none of the helper's ramp threads is left.
    bool rampThreadsEnded(int timeoutMs = 20000);
    // Waits until the helper logged exactly `text` / a text containing `part`.
    bool logged(const char* text, int timeoutMs = 20000);
    bool loggedPart(const char* part, int timeoutMs = 20000);
    // Makes the proximity sensor absent: ramps then run their timed course.
    static void withoutSensor();

    std::unique_ptr<TestHelper> mHelper;
};

}  // namespace jovtest

#endif  // JOV_TESTS_SPEAKER_RAMP_FIXTURE_H
