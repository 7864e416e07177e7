// The flat entry points: each uses the process-wide instance, making it (and
// running detection) on first use.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <ostream>
#include <thread>
#include <vector>

#include "speaker/speaker_fixture.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

// Checks that the free functions all work on one shared helper, created and detected by whichever
// call comes first. SetUp drops the instance left by an earlier test, so a test must install its
// card before its first entry point call or instance(), since detection looks at the card at that
// moment. After that the tests drive the functions and read the results from the control writes,
// the log or the helper's own fields, reached with fieldOf.
class EntryPoints : public SpeakerTest {
protected:
    void SetUp() override {
        SpeakerTest::SetUp();
        TestHelper::dropInstance();
    }
    // getInstance makes the instance when there is none, so calling this also runs detection. Use
    // TestHelper::existingInstance to look without creating.
    static JovSpeakerHelper* instance() { return JovSpeakerHelper::getInstance(); }
};

// A named call to one entry point with its arguments bound; whatever the call returns is dropped.
struct EntryCase {
    const char* name;
    std::function<void()> call;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class FirstCall : public EntryPoints, public ::testing::WithParamInterface<EntryCase> {};

// The order matters: the instance must be absent before the call and present after it, otherwise
// the test would not show that this entry point made it.
TEST_P(FirstCall, MakesTheInstanceAndDetects) {
    installSoftwareCard();
    ASSERT_EQ(TestHelper::existingInstance(), nullptr);
    GetParam().call();
    JovSpeakerHelper* made = TestHelper::existingInstance();
    ASSERT_NE(made, nullptr);
    // The pointer has the base type, so the field is read through a member pointer instead of
    // directly.
    EXPECT_EQ(fieldOf(made, &TestHelper::mRampType), RAMP_SW_GAIN);
    EXPECT_EQ(countLogged(kTag,
                          "SpeakerHelper initialized successfully using software gain control, "
                          "Front-Speaker Default configuration"),
              1);
    EXPECT_EQ(JovSpeakerHelper::getInstance(), made);  // one instance
    // Counted after the extra getInstance above, so it also shows that a later lookup does not
    // detect again.
    EXPECT_EQ(mixerOpens(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Each, FirstCall,
    ::testing::Values(
        EntryCase{"SwRampFrame",
                  [] {
                      short s[2] = {1, 2};
                      jsh_sw_ramp_frame(s, 4);
                  }},
        EntryCase{"SetOffloadVolume", [] { jsh_set_offload_volume(0, 1.0f, 1.0f); }},
        EntryCase{"SetOffloadFlag", [] { jsh_set_offload_playback_flag(); }},
        EntryCase{"ClearOffloadFlag", [] { jsh_clear_offload_playback_flag(); }},
        EntryCase{"BottomSpeakerOnly", [] { jsh_check_if_bottom_speaker_only(); }},
        EntryCase{"IsRingtoneMode", [] { JovSpeakerHelper_isRingtoneMode(); }},
        EntryCase{"EnableOverride", [] { JovSpeakerHelper_enableRingtoneModeOverride(); }},
        EntryCase{"DisableOverride", [] { JovSpeakerHelper_disableRingtoneModeOverride(); }},
        EntryCase{"SetLevel", [] { JovSpeakerHelper_setRingtoneModeLevel(3); }},
        EntryCase{"SetAudioLatency", [] { JovSpeakerHelper_setAudioLatency(20); }}),
    [](const ::testing::TestParamInfo<EntryCase>& param) { return param.param.name; });

// Six threads race to be first. A second instance would run its own detection and open another
// mixer, so a single open means a single instance was made.
TEST_F(EntryPoints, ConcurrentFirstCallsMakeOneInstance) {
    installSoftwareCard();
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i) threads.emplace_back([] { JovSpeakerHelper_setAudioLatency(0); });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(mixerOpens(), 1);
    EXPECT_NE(TestHelper::existingInstance(), nullptr);
}

// The length is in bytes and is halved to whole samples. 6 and 7 bytes both give three samples,
// turning 100 into 50 and leaving the fourth at 100, while 1 and 0 bytes change nothing.
TEST_F(EntryPoints, SwRampFrameScalesWholeSamplesOnly) {
    installSoftwareCard();
    fieldOf(instance(), &TestHelper::mSwGain).store(0.5f);
    struct Case {
        uint32_t bytes;
        std::vector<short> after;
    };
    for (const Case& c : {Case{6, {50, -50, 50, 100}}, Case{7, {50, -50, 50, 100}},
                          Case{1, {100, -100, 100, 100}}, Case{0, {100, -100, 100, 100}}}) {
        // Scaling works in place, so every case needs fresh samples; reused ones would go from 50
        // to 25.
        std::vector<short> samples = {100, -100, 100, 100};
        jsh_sw_ramp_frame(samples.data(), c.bytes);
        EXPECT_EQ(samples, c.after) << c.bytes << " bytes";
    }
}

// Once the instance exists, the playback thread's frame call takes no lock: it
// never waits for the creation lock, which a first getInstance() holds while
// detection reads files and opens the mixer.
TEST_F(EntryPoints, SwRampFrameDoesNotWaitForTheCreationLock) {
    installSoftwareCard();
    fieldOf(instance(), &TestHelper::mSwGain).store(0.5f);
    std::vector<short> samples = {100, -100};
    std::future<void> frame;
    bool returned = false;
    {
        jov::ScopedLock creation(&TestHelper::mInstanceLock);
        frame =
            std::async(std::launch::async, [&samples] { jsh_sw_ramp_frame(samples.data(), 4); });
        // A bound against a frame that waits for the lock, not a speed goal.
        returned = frame.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    }
    frame.get();
    EXPECT_TRUE(returned) << "jsh_sw_ramp_frame waited for mInstanceLock";
    EXPECT_EQ(samples, std::vector<short>({50, -50}));
}

// The use case is read without mLock while speakerOn changes it on another
// thread: under the thread sanitizer, no data race.
TEST_F(EntryPoints, RingtoneModeIsReadWhileSpeakerOnChangesIt) {
    installAmplifierCard(/*dual=*/false);
    JovSpeakerHelper* const helper = instance();
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread audioModule([helper, &done, &reads] {
        // Step 1 needs no protection in either use case: no ramp starts. The
        // changes go on until the reader, which a loaded machine may start
        // late, has read among them.
        for (int i = 0; i < 1000 || reads.load() < 100; ++i) {
            helper->speakerOn(1, JovSpeakerHelper::RINGTONE);
            helper->speakerOn(1, JovSpeakerHelper::MUSIC);
        }
        done = true;
    });
    int seen[2] = {0, 0};
    for (; !done.load(); ++reads) {
        const int mode = JovSpeakerHelper_isRingtoneMode();
        ASSERT_TRUE(mode == 0 || mode == 1);
        ++seen[mode];
        const JovSpeakerHelper::USECASE_T usecase = helper->getUsecase();
        ASSERT_TRUE(usecase == JovSpeakerHelper::RINGTONE || usecase == JovSpeakerHelper::MUSIC ||
                    usecase == JovSpeakerHelper::SAFE);
        EXPECT_EQ(jsh_check_if_bottom_speaker_only(), 0);
    }
    audioModule.join();
    EXPECT_GT(seen[0] + seen[1], 0);
    EXPECT_EQ(JovSpeakerHelper_isRingtoneMode(), 0);  // MUSIC came last
}

TEST_F(EntryPoints, OffloadVolumeAndFlag) {
    installSoftwareCard();
    EXPECT_EQ(jsh_set_offload_volume(123, 0.5f, 1.0f), 0);
    // Each side is its volume times 8192, so 0.5 gives 4096 and 1.0 gives 8192.
    EXPECT_EQ(writes(kOffload), std::vector<std::vector<int>>({{4096, 8192}}));
    jsh_set_offload_playback_flag();
    EXPECT_TRUE(fieldOf(instance(), &TestHelper::mOffloadMode));
    EXPECT_EQ(countLogged(kTag, "  mOffloadMode = 1", kDebug), 1);
    jsh_clear_offload_playback_flag();
    EXPECT_FALSE(fieldOf(instance(), &TestHelper::mOffloadMode));
    EXPECT_EQ(countLogged(kTag, "  mOffloadMode = 0", kDebug), 1);
}

// The card list is removed before the instance exists, so detection fails inside this first call
// and there is no offload control to write. The caller gets -22.
TEST_F(EntryPoints, OffloadVolumeBeforeDetectionFoundTheControl) {
    installSoftwareCard();
    removeCards();
    EXPECT_EQ(jsh_set_offload_volume(0, 0.5f, 1.0f), -22);
    EXPECT_TRUE(writes(kOffload).empty());
}

// The answer must be 0 even with SONIFICATION as the use case.
TEST_F(EntryPoints, BottomSpeakerOnlyIsNeverTheCase) {
    installSoftwareCard();
    fieldOf(instance(), &TestHelper::mUsecase) = JovSpeakerHelper::SONIFICATION;
    EXPECT_EQ(jsh_check_if_bottom_speaker_only(), 0);
}

// The answer depends on the use case stored by the latest speakerOn: RINGTONE gives 1 and a
// following SONIFICATION gives 0 again.
TEST_F(EntryPoints, RingtoneModeFollowsTheLastSpeakerOn) {
    installAmplifierCard(/*dual=*/false);
    EXPECT_EQ(JovSpeakerHelper_isRingtoneMode(), 0);  // SAFE until the first speakerOn
    // Step 1 of a ringtone needs no protection: no ramp starts.
    instance()->speakerOn(1, JovSpeakerHelper::RINGTONE);
    EXPECT_EQ(JovSpeakerHelper_isRingtoneMode(), 1);
    instance()->speakerOn(1, JovSpeakerHelper::SONIFICATION);
    EXPECT_EQ(JovSpeakerHelper_isRingtoneMode(), 0);
}

// The safety trim is 0 here, so the written values are the filter's alone: 255 when enabled, 12
// once a level is set, 0 when disabled.
TEST_F(EntryPoints, OverrideSilencesARingtoneUntilALevelIsSet) {
    installAmplifierCard(/*dual=*/false);
    JovSpeakerHelper_setRingtoneModeLevel(4);  // before the override: nothing
    EXPECT_TRUE(writes(kVolume).empty());
    instance()->speakerOn(1, JovSpeakerHelper::RINGTONE);
    JovSpeakerHelper_enableRingtoneModeOverride();
    EXPECT_EQ(writes(kVolume).back(), std::vector<int>({255}));
    JovSpeakerHelper_setRingtoneModeLevel(12);
    EXPECT_EQ(writes(kVolume).back(), std::vector<int>({12}));
    JovSpeakerHelper_disableRingtoneModeOverride();
    EXPECT_EQ(writes(kVolume).back(), std::vector<int>({0}));
    // Three writes in total: neither the early level of 4 nor speakerOn at step 1 touched the
    // volume.
    EXPECT_EQ(writes(kVolume).size(), 3u);
}

}  // namespace
}  // namespace jovtest
