// The host tinyalsa stand-in: its simulated card behaves as the library and
// its tests rely on.
#include <gtest/gtest.h>
#include <tinyalsa/asoundlib.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tinyalsa_test.h"

namespace {

using tinyalsa_test::EventKind;
using tinyalsa_test::Op;

// Resets on both sides of each test, because the simulated cards, armed failures and recorded
// events are global to the process.
class TinyalsaStandin : public ::testing::Test {
protected:
    void SetUp() override { tinyalsa_test::reset(); }
    void TearDown() override { tinyalsa_test::reset(); }
};

// Four calls leave an event: the refused open of card 0 (result 0), the successful one (result 1),
// the refused open of card 1 and the close. Closing a null mixer leaves none, which is why the
// close is events[3].
TEST_F(TinyalsaStandin, MixerOpensOnlyOnADefinedCard) {
    EXPECT_EQ(mixer_open(0), nullptr);
    tinyalsa_test::addCard(0);
    struct mixer* m = mixer_open(0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(mixer_open(1), nullptr);
    EXPECT_EQ(tinyalsa_test::openMixerCount(), 1);
    mixer_close(m);
    mixer_close(nullptr);
    EXPECT_EQ(tinyalsa_test::openMixerCount(), 0);
    const auto events = tinyalsa_test::events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].result, 0);
    EXPECT_EQ(events[1].result, 1);
    EXPECT_EQ(events[3].kind, EventKind::kMixerClose);
}

// A control describes itself as the mixer read it when it was opened.
TEST_F(TinyalsaStandin, ControlsDescribeTheirValuesAndRange) {
    tinyalsa_test::addCard(0);
    tinyalsa_test::addControl(0, "Stereo", 2, -5, 100);
    // A control with no values and an inverted range, minimum 10 above maximum 0. Both bounds are
    // reported as given, and a write fails because even index 0 is past the end.
    tinyalsa_test::addControl(0, "Empty", 0, 10, 0);
    struct mixer* m = mixer_open(0);
    struct mixer_ctl* stereo = mixer_get_ctl_by_name(m, "Stereo");
    struct mixer_ctl* empty = mixer_get_ctl_by_name(m, "Empty");
    ASSERT_NE(stereo, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(mixer_ctl_get_name(stereo), "Stereo");
    EXPECT_EQ(mixer_ctl_get_type(stereo), MIXER_CTL_TYPE_INT);
    EXPECT_EQ(mixer_ctl_get_num_values(stereo), 2u);
    EXPECT_EQ(mixer_ctl_get_range_min(stereo), -5);
    EXPECT_EQ(mixer_ctl_get_range_max(stereo), 100);
    EXPECT_EQ(mixer_ctl_get_num_values(empty), 0u);
    EXPECT_EQ(mixer_ctl_get_range_min(empty), 10);
    EXPECT_EQ(mixer_ctl_get_range_max(empty), 0);
    EXPECT_EQ(mixer_ctl_set_value(empty, 0, 5), -EINVAL);
    // On a null control the value count is 0, as its type is unsigned, while the range getters can
    // return a negative errno.
    EXPECT_EQ(mixer_ctl_get_num_values(nullptr), 0u);
    EXPECT_EQ(mixer_ctl_get_range_min(nullptr), -EINVAL);
    mixer_close(m);
}

TEST_F(TinyalsaStandin, ControlsByExactNameWithValuesAndRange) {
    tinyalsa_test::addCard(0);
    // The last argument is the starting level of both values, read back as 7 below.
    tinyalsa_test::addControl(0, "Volume", 2, 0, 100, 7);
    struct mixer* m = mixer_open(0);
    tinyalsa_test::addControl(0, "Late", 1);  // not seen by a mixer opened before
    EXPECT_EQ(mixer_get_ctl_by_name(m, "Late"), nullptr);
    EXPECT_EQ(mixer_get_ctl_by_name(m, "volume"), nullptr);
    struct mixer_ctl* ctl = mixer_get_ctl_by_name(m, "Volume");
    ASSERT_NE(ctl, nullptr);
    EXPECT_EQ(mixer_ctl_get_value(ctl, 1), 7);
    EXPECT_EQ(mixer_ctl_set_value(ctl, 1, 42), 0);
    EXPECT_EQ(mixer_ctl_get_value(ctl, 1), 42);
    // One above the maximum of 100; the next two calls use index 2, one past the last of the two
    // values.
    EXPECT_EQ(mixer_ctl_set_value(ctl, 0, 101), -EINVAL);
    EXPECT_EQ(mixer_ctl_set_value(ctl, 2, 1), -EINVAL);
    EXPECT_EQ(mixer_ctl_get_value(ctl, 2), -EINVAL);
    const int pair[2] = {3, 4};
    EXPECT_EQ(mixer_ctl_set_array(ctl, pair, 2), 0);
    const int three[3] = {1, 2, 3};
    EXPECT_EQ(mixer_ctl_set_array(ctl, three, 3), -EINVAL);
    // The first element is in range and the second is not. The array is refused as a whole: the
    // values stay {3, 4}, so the 5 was not stored before the -1 was noticed.
    const int outOfRange[2] = {5, -1};
    EXPECT_EQ(mixer_ctl_set_array(ctl, outOfRange, 2), -EINVAL);
    EXPECT_EQ(tinyalsa_test::controlValues(0, "Volume"), std::vector<int>({3, 4}));
    // A single-value write is recorded as a one-element list and an array write as the whole
    // array. The refused writes are absent.
    EXPECT_EQ(tinyalsa_test::writesTo(0, "Volume"), std::vector<std::vector<int>>({{42}, {3, 4}}));
    // Changes the value from outside the mixer; the handle that is already open reads 99 without
    // being looked up again.
    tinyalsa_test::setControlValue(0, "Volume", 0, 99);
    EXPECT_EQ(mixer_ctl_get_value(ctl, 0), 99);
    mixer_close(m);
}

// failOperation takes the operation, how many calls are to fail, the errno and optionally a
// control name. Failures armed for different operations are independent of each other.
TEST_F(TinyalsaStandin, FailuresCountDownAndCanBeLimitedToAControl) {
    tinyalsa_test::addCard(0);
    tinyalsa_test::addControl(0, "A", 1);
    tinyalsa_test::addControl(0, "B", 1);
    tinyalsa_test::failOperation(Op::kMixerOpen, 1);
    EXPECT_EQ(mixer_open(0), nullptr);
    struct mixer* m = mixer_open(0);
    ASSERT_NE(m, nullptr);
    struct mixer_ctl* a = mixer_get_ctl_by_name(m, "A");
    struct mixer_ctl* b = mixer_get_ctl_by_name(m, "B");
    // The write to A succeeds and does not use up the count; the two failures fall on B, and its
    // third write goes through.
    tinyalsa_test::failOperation(Op::kSetValue, 2, EBUSY, "B");
    EXPECT_EQ(mixer_ctl_set_value(a, 0, 1), 0);
    EXPECT_EQ(mixer_ctl_set_value(b, 0, 1), -EBUSY);
    EXPECT_EQ(mixer_ctl_set_value(b, 0, 2), -EBUSY);
    EXPECT_EQ(mixer_ctl_set_value(b, 0, 3), 0);
    // A negative count does not run down: reads fail until clearFailures is called, even while
    // other failures are armed and spent.
    tinyalsa_test::failOperation(Op::kGetValue, -1, EIO);
    EXPECT_EQ(mixer_ctl_get_value(a, 0), -EIO);
    EXPECT_EQ(mixer_ctl_get_value(a, 0), -EIO);
    tinyalsa_test::failOperation(Op::kGetCtlByName, 1, EIO, "A");
    EXPECT_EQ(mixer_get_ctl_by_name(m, "A"), nullptr);
    // Once the single failure is spent, the lookup returns the same handle as the first one did.
    EXPECT_EQ(mixer_get_ctl_by_name(m, "A"), a);
    tinyalsa_test::clearFailures();
    EXPECT_EQ(mixer_ctl_get_value(b, 0), 3);
    const int one = 9;
    // With no errno given the failure is EIO. A keeps the 1 written earlier, so a failed array
    // write changes nothing.
    tinyalsa_test::failOperation(Op::kSetArray, 1);
    EXPECT_EQ(mixer_ctl_set_array(a, &one, 1), -EIO);
    EXPECT_EQ(tinyalsa_test::controlValues(0, "A"), std::vector<int>({1}));
    // Failed writes are recorded with their result, but are not writes.
    EXPECT_EQ(tinyalsa_test::writesTo(0, "B"), std::vector<std::vector<int>>({{3}}));
    // The three are the two refused writes to B and the refused array write to A. The failed reads
    // and the failed lookup add nothing, and the failed open carries result 0, not a negative one.
    int failed = 0;
    for (const auto& e : tinyalsa_test::events()) failed += e.result < 0 ? 1 : 0;
    EXPECT_EQ(failed, 3);
    mixer_close(m);
}

// The mixer is still open when reset removes its card. Old handles must stay valid memory that
// answers -ENODEV, and the mixer still has to be closed by its owner.
TEST_F(TinyalsaStandin, ResetLeavesOldHandlesSafe) {
    tinyalsa_test::addCard(0);
    tinyalsa_test::addControl(0, "A", 1);
    struct mixer* m = mixer_open(0);
    struct mixer_ctl* a = mixer_get_ctl_by_name(m, "A");
    tinyalsa_test::reset();
    EXPECT_EQ(mixer_ctl_set_value(a, 0, 1), -ENODEV);
    EXPECT_EQ(mixer_ctl_get_value(a, 0), -ENODEV);
    mixer_close(m);
    EXPECT_EQ(tinyalsa_test::openMixerCount(), 0);
}

// Zeroes the fields it doesn't set. The buffer is 4 periods of 256 frames, 1024 frames or about 21
// ms at 48 kHz. In ALSA a stop threshold this far above the buffer size keeps an underrun or
// overrun from stopping the stream.
pcm_config loopbackConfig() {
    pcm_config c{};
    c.channels = 2;
    c.rate = 48000;
    c.period_size = 256;
    c.period_count = 4;
    c.format = PCM_FORMAT_S16_LE;
    c.stop_threshold = 0x7FFFFFFF;
    return c;
}

TEST_F(TinyalsaStandin, PcmOpensStartsAndClosesWithItsConfiguration) {
    // Each direction of device 63 is a node of its own and has to be added separately.
    tinyalsa_test::addPcm(0, 63, PCM_OUT);
    tinyalsa_test::addPcm(0, 63, PCM_IN);
    const pcm_config config = loopbackConfig();
    struct pcm* rx = pcm_open(0, 63, PCM_OUT, &config);
    struct pcm* tx = pcm_open(0, 63, PCM_IN, &config);
    ASSERT_TRUE(pcm_is_ready(rx));
    ASSERT_TRUE(pcm_is_ready(tx));
    EXPECT_STREQ(pcm_get_error(rx), "");
    EXPECT_EQ(tinyalsa_test::openPcmCount(), 2);
    EXPECT_EQ(pcm_start(rx), 0);
    EXPECT_EQ(pcm_start(tx), 0);
    EXPECT_EQ(pcm_close(tx), 0);
    EXPECT_EQ(pcm_close(rx), 0);
    EXPECT_EQ(tinyalsa_test::openPcmCount(), 0);

    const auto events = tinyalsa_test::events();
    const std::vector<EventKind> kinds = {EventKind::kPcmOpen,  EventKind::kPcmOpen,
                                          EventKind::kPcmStart, EventKind::kPcmStart,
                                          EventKind::kPcmClose, EventKind::kPcmClose};
    ASSERT_EQ(events.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(events[i].kind, kinds[i]) << i;
    EXPECT_EQ(events[0].flags, static_cast<unsigned>(PCM_OUT));
    EXPECT_EQ(events[1].flags, static_cast<unsigned>(PCM_IN));
    EXPECT_EQ(events[1].device, 63u);
    EXPECT_EQ(events[1].config.rate, 48000u);
    EXPECT_EQ(events[1].config.period_size, 256u);
    EXPECT_EQ(events[1].config.stop_threshold, 0x7FFFFFFFu);
    // The capture side was closed first, so the fifth event, the first close, carries PCM_IN.
    EXPECT_EQ(events[4].flags, static_cast<unsigned>(PCM_IN));
}

// A failed open still gives a handle, which holds the error text and has to be closed. Each
// failure is armed for one call just before the step it is meant for, so it can't leak into the
// next case.
TEST_F(TinyalsaStandin, PcmFailuresGiveTheirErrorText) {
    tinyalsa_test::addPcm(0, 63, PCM_OUT);
    const pcm_config config = loopbackConfig();

    struct pcm* capture = pcm_open(0, 63, PCM_IN, &config);  // no capture node
    ASSERT_NE(capture, nullptr);
    EXPECT_FALSE(pcm_is_ready(capture));
    // The node name ends in c for capture and p for playback, so the text shows which direction
    // was missing.
    EXPECT_STREQ(pcm_get_error(capture),
                 "cannot open device '/dev/snd/pcmC0D63c': No such file or directory");
    EXPECT_EQ(pcm_start(capture), -EBADFD);
    EXPECT_EQ(pcm_close(capture), 0);

    // Fails a later stage than the open of the node, hence the different wording of the error.
    tinyalsa_test::failOperation(Op::kPcmHwParams, 1, EINVAL);
    struct pcm* refused = pcm_open(0, 63, PCM_OUT, &config);
    EXPECT_FALSE(pcm_is_ready(refused));
    EXPECT_STREQ(pcm_get_error(refused), "cannot set hw params: Invalid argument");
    pcm_close(refused);

    tinyalsa_test::failOperation(Op::kPcmOpen, 1, EBUSY);
    struct pcm* busy = pcm_open(0, 63, PCM_OUT, &config);
    EXPECT_FALSE(pcm_is_ready(busy));
    EXPECT_STREQ(pcm_get_error(busy),
                 "cannot open device '/dev/snd/pcmC0D63p': Device or resource busy");
    pcm_close(busy);

    // No failure is armed here: the configuration itself is refused for having no channels.
    pcm_config unusable = config;
    unusable.channels = 0;
    struct pcm* zero = pcm_open(0, 63, PCM_OUT, &unusable);
    EXPECT_FALSE(pcm_is_ready(zero));
    pcm_close(zero);

    // The one case with no handle at all, so there is no error text to read and nothing to close.
    tinyalsa_test::failOperation(Op::kPcmNoHandle, 1);
    EXPECT_EQ(pcm_open(0, 63, PCM_OUT, &config), nullptr);
    EXPECT_FALSE(pcm_is_ready(nullptr));

    // Armed before the open, yet the open succeeds: only pcm_start uses it up.
    tinyalsa_test::failOperation(Op::kPcmStart, 1, EPIPE);
    struct pcm* ok = pcm_open(0, 63, PCM_OUT, &config);
    EXPECT_TRUE(pcm_is_ready(ok));
    EXPECT_EQ(pcm_start(ok), -EPIPE);
    tinyalsa_test::failOperation(Op::kPcmClose, 1, EIO);
    EXPECT_EQ(pcm_close(ok), -EIO);  // freed all the same
    EXPECT_EQ(tinyalsa_test::openPcmCount(), 0);
}

}  // namespace
