// JovSpeakerHelper is exported with its constructor: a caller built elsewhere
// allocates the object at the size its header gives and reaches the fields at
// their offsets, so both stay exactly those of the documented fields.
#include <pthread.h>
#include <sys/time.h>
#include <time.h>

#include <cstdint>

#include "speaker/field_layout.h"
#include "speaker/speaker_fixture.h"

namespace jovtest {
namespace {

using Layout = SpeakerTest;

// The documented fields in order, with their documented types.
std::vector<FieldType> documentedFields() {
    return {
        fieldOfType<JshSensorListener*>("mSensorListener"),
        fieldOfType<int32_t>("mRampType"),
        fieldOfType<int32_t>("mSensorState"),
        fieldOfType<bool>("mInitialized"),
        fieldOfType<int32_t>("mUsecase"),
        fieldOfType<int32_t>("mVolumeIndex"),
        fieldOfType<bool>("mRampActive"),
        fieldOfType<int32_t>("mSafetyTrim"),
        fieldOfType<bool>("mSpeakerOn"),
        fieldOfType<bool>("mEarpieceOn"),
        fieldOfType<bool>("mRingtoneRamp"),
        fieldOfType<bool>("mRingtoneFilterActive"),
        fieldOfType<int32_t>("mRingtoneFilterTrim"),
        fieldOfType<float>("mSwGain"),
        fieldOfType<float>("mOffloadVolumeLeft"),
        fieldOfType<float>("mOffloadVolumeRight"),
        fieldOfType<bool>("mOffloadMode"),
        fieldOfType<struct mixer*>("mMixer"),
        fieldOfType<struct mixer_ctl*>("mVolumeCtl"),
        fieldOfType<struct mixer_ctl*>("mVolumeCtlRight"),
        fieldOfType<struct mixer_ctl*>("mOffloadVolumeCtl"),
        fieldOfType<struct mixer_ctl*>("mModeCtl"),
        fieldOfType<struct mixer_ctl*>("mModeCtlRight"),
        fieldOfType<time_t>("mSpeakerOnTime"),
        fieldOfType<time_t>("mSpeakerOffTime"),
        fieldOfType<struct timeval>("mEarpieceOnTime"),
        fieldOfType<struct timeval>("mEarpieceOffTime"),
        fieldOfType<pthread_t>("mRampThread"),
        fieldOfType<pthread_mutex_t>("mLock"),
    };
}

TEST_F(Layout, HelperHasExactlyItsDocumentedFieldsInOrder) {
    TestHelper h;  // no card list: detection fails, which changes no field's place
    const JovSpeakerHelper& o = h;
#define JOV_FIELD(name) \
    FieldOffset { #name, offsetIn(o, h.name) }
    const std::vector<FieldOffset> actual = {
        JOV_FIELD(mSensorListener),
        JOV_FIELD(mRampType),
        JOV_FIELD(mSensorState),
        JOV_FIELD(mInitialized),
        JOV_FIELD(mUsecase),
        JOV_FIELD(mVolumeIndex),
        JOV_FIELD(mRampActive),
        JOV_FIELD(mSafetyTrim),
        JOV_FIELD(mSpeakerOn),
        JOV_FIELD(mEarpieceOn),
        JOV_FIELD(mRingtoneRamp),
        JOV_FIELD(mRingtoneFilterActive),
        JOV_FIELD(mRingtoneFilterTrim),
        JOV_FIELD(mSwGain),
        JOV_FIELD(mOffloadVolumeLeft),
        JOV_FIELD(mOffloadVolumeRight),
        JOV_FIELD(mOffloadMode),
        JOV_FIELD(mMixer),
        JOV_FIELD(mVolumeCtl),
        JOV_FIELD(mVolumeCtlRight),
        JOV_FIELD(mOffloadVolumeCtl),
        JOV_FIELD(mModeCtl),
        JOV_FIELD(mModeCtlRight),
        JOV_FIELD(mSpeakerOnTime),
        JOV_FIELD(mSpeakerOffTime),
        JOV_FIELD(mEarpieceOnTime),
        JOV_FIELD(mEarpieceOffTime),
        JOV_FIELD(mRampThread),
        JOV_FIELD(mLock),
    };
#undef JOV_FIELD

    // The only base, ProximityCallback, is the virtual table pointer.
    const ExpectedLayout expected = layOut(sizeof(void*), documentedFields());
    expectFieldsAt(expected, actual);
    const size_t objectAlign = std::max(expected.maxAlign, alignof(void*));
    EXPECT_EQ(sizeof(JovSpeakerHelper), alignUp(expected.end, objectAlign));
    EXPECT_EQ(alignof(JovSpeakerHelper), objectAlign);

    // The same, as numbers for the two platforms the library is built for.
#if defined(__x86_64__)
    EXPECT_EQ(sizeof(JovSpeakerHelper), 216u);
    EXPECT_EQ(offsetIn(o, h.mLock), 176u);
#elif defined(__arm__)
    EXPECT_EQ(sizeof(JovSpeakerHelper), 136u);
    EXPECT_EQ(offsetIn(o, h.mLock), 112u);
#endif
}

}  // namespace
}  // namespace jovtest
