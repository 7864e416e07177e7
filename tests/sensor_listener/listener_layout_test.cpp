// JshSensorListener is exported with its constructor: a caller built elsewhere
// allocates the object at the size its header gives, so its fields stay
// exactly the documented ones, in order after the thread base, with the
// reference-counted base (virtual, through android::Thread) after them.
#include <utils/Looper.h>
#include <utils/Mutex.h>
#include <utils/RefBase.h>
#include <utils/StrongPointer.h>
#include <utils/Thread.h>

#include <cstdint>

#include "jov_sensor_listener.h"
#include "speaker/field_layout.h"

namespace android {
class SensorEventQueue;
}  // namespace android

class JshSensorListenerTestPeer {
public:
    // Takes only the fields' addresses, which needs no lock.
    static std::vector<jovtest::FieldOffset> fieldOffsets(const JshSensorListener& l)
        JOV_NO_THREAD_SAFETY_ANALYSIS {
        using jovtest::FieldOffset;
        using jovtest::offsetIn;
        return {
            FieldOffset{"mSensorEventQueue", offsetIn(l, l.mSensorEventQueue)},
            FieldOffset{"mCallback", offsetIn(l, l.mCallback)},
            FieldOffset{"mLooper", offsetIn(l, l.mLooper)},
            FieldOffset{"mLock", offsetIn(l, l.mLock)},
            FieldOffset{"mIdleLimit", offsetIn(l, l.mIdleLimit)},
            FieldOffset{"mIdleCount", offsetIn(l, l.mIdleCount)},
            FieldOffset{"mEnabled", offsetIn(l, l.mEnabled)},
            FieldOffset{"mState", offsetIn(l, l.mState)},
            FieldOffset{"mPrevState", offsetIn(l, l.mPrevState)},
        };
    }
};

namespace jovtest {
namespace {

// Where the fields of a class derived from android::Thread begin: a one-byte
// field goes at the end of the thread base's own data.
class ThreadProbe : public android::Thread {
public:
    ThreadProbe() : android::Thread(false) {}
    bool threadLoop() override { return false; }
    char first = 0;
};

TEST(ListenerLayout, HasExactlyItsDocumentedFieldsInOrder) {
    const android::sp<ThreadProbe> probe = new ThreadProbe();
    const size_t threadDataEnd = offsetIn(*probe, probe->first);

    const ExpectedLayout expected = layOut(
        threadDataEnd, {
                           fieldOfType<android::sp<android::SensorEventQueue>>("mSensorEventQueue"),
                           fieldOfType<ProximityCallback*>("mCallback"),
                           fieldOfType<android::sp<android::Looper>>("mLooper"),
                           fieldOfType<android::Mutex>("mLock"),
                           fieldOfType<int32_t>("mIdleLimit"),
                           fieldOfType<int32_t>("mIdleCount"),
                           fieldOfType<bool>("mEnabled"),
                           fieldOfType<int32_t>("mState"),
                           fieldOfType<int32_t>("mPrevState"),
                       });

    const android::sp<JshSensorListener> listener = new JshSensorListener();
    expectFieldsAt(expected, JshSensorListenerTestPeer::fieldOffsets(*listener));

    // The virtual RefBase base follows the fields; the object ends with it.
    const size_t refBaseAt = alignUp(expected.end, alignof(android::RefBase));
    const android::RefBase* refBase = listener.get();
    EXPECT_EQ(offsetIn(*listener, *refBase), refBaseAt);
    const size_t objectAlign =
        std::max({expected.maxAlign, alignof(android::Thread), alignof(android::RefBase)});
    EXPECT_EQ(sizeof(JshSensorListener),
              alignUp(refBaseAt + sizeof(android::RefBase), objectAlign));
}

}  // namespace
}  // namespace jovtest
