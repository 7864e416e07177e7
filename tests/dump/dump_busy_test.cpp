// A dump taken while another thread holds the lock it would read under: it
// returns while the lock is still held, says the state was busy, and still
// shows the counters.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "adspd/adspd_state.h"
#include "dump/dump_capture.h"
#include "echo/echo_state.h"
#include "fifo/fifo_counters.h"
#include "fifo/fifo_dump_view.h"
#include "jov_dump.h"
#include "logpoint/logpoint_counters.h"
#include "logpoint/logpoint_dump_view.h"
#include "speaker/ramp_fixture.h"
#include "speaker/speaker_dump.h"

namespace jovtest {
namespace {

// Limits each wait, so a dump that blocks on the lock fails the test instead of hanging it.
constexpr auto kBound = std::chrono::seconds(10);

// Holds `lock` on a thread of its own from construction until release().
class LockHolder {
public:
    explicit LockHolder(jov_mutex_t* lock) : mThread([this, lock] { hold(lock); }) {}
    // Releases before joining, because the thread sleeps until then; a test that returns early
    // would otherwise never finish.
    ~LockHolder() {
        release();
        mThread.join();
    }
    bool waitHeld() {
        std::unique_lock<std::mutex> guard(mMutex);
        return mChanged.wait_for(guard, kBound, [this] { return mHeld; });
    }
    void release() {
        std::lock_guard<std::mutex> guard(mMutex);
        mReleased = true;
        mChanged.notify_all();
    }

private:
    void hold(jov_mutex_t* lock) {
        // Taken before mMutex: if this blocks, waitHeld() can still get mMutex back and time out.
        pthread_mutex_lock(lock);
        std::unique_lock<std::mutex> guard(mMutex);
        mHeld = true;
        mChanged.notify_all();
        // The predicate also covers a release() that came before this wait. The same thread then
        // unlocks, as a pthread mutex requires.
        mChanged.wait(guard, [this] { return mReleased; });
        pthread_mutex_unlock(lock);
    }

    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mHeld = false;
    bool mReleased = false;
    // Declared last so that it starts after the mutex, condition and flags it uses are
    // constructed.
    std::thread mThread;
};

// Runs a dump on a thread of its own; done() waits, within the bound, for it
// to have returned.
class DumpRun {
public:
    // The lambda keeps its own copy of the function, as the argument may be a temporary that is
    // gone before the thread runs it.
    explicit DumpRun(const std::function<int(int)>& dump)
        : mThread([this, dump] {
              // Runs without mMutex held, so done() can time out while the dump is stuck.
              const Captured captured = captureDump(dump);
              std::lock_guard<std::mutex> guard(mMutex);
              mCaptured = captured;
              mDone = true;
              mChanged.notify_all();
          }) {}
    // Nothing here can stop a blocked dump, so the lock it waits for must be released before this
    // object is destroyed.
    ~DumpRun() { mThread.join(); }
    bool done() {
        std::unique_lock<std::mutex> guard(mMutex);
        return mChanged.wait_for(guard, kBound, [this] { return mDone; });
    }
    Captured captured() {
        std::lock_guard<std::mutex> guard(mMutex);
        return mCaptured;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mDone = false;
    Captured mCaptured = {-1, ""};
    std::thread mThread;
};

// Declared early because BusyCase's functions take a DumpBusy, while DumpBusy is parameterized by
// BusyCase.
class DumpBusy;

struct BusyCase {
    const char* name;
    // Makes what the dump reads, and gives the lock to hold.
    std::function<jov_mutex_t*(DumpBusy&)> lock;
    std::function<int(DumpBusy&, int fd)> dump;
    const char* busyLine;
    // Null in the rows for the lists of instances, where no counter is looked for.
    const char* counterLine;  // a counter's name the dump still shows
};

void PrintTo(const BusyCase& c, std::ostream* out) { *out << c.name; }

class DumpBusy : public RampTest, public ::testing::WithParamInterface<BusyCase> {
public:
    // Made on first use and then shared, so a row's lock and dump functions work on the same
    // object. These accessors are public because the lambdas in kCases call them from outside the
    // class.
    AudioFifo* fifo() {
        if (mFifo == nullptr) mFifo = audiofifo_init();
        return mFifo;
    }
    LogPoint* logger() {
        if (mLogger == nullptr) mLogger = logpoint_init();
        return mLogger;
    }
    using RampTest::helper;
    using RampTest::makeHelper;

protected:
    // Runs after the test body's LockHolder is gone, so the locks are free again here. A pointer
    // is still null if its row never made the object.
    void TearDown() override {
        audiofifo_close(mFifo);
        logpoint_close(mLogger);
        RampTest::TearDown();
    }

private:
    AudioFifo* mFifo = nullptr;
    LogPoint* mLogger = nullptr;
};

const BusyCase kCases[] = {
    {"FifoLock", [](DumpBusy& t) { return AudioFifoDumpView::lockForTest(*t.fifo()); },
     [](DumpBusy& t, int fd) { return audiofifo_dump(t.fifo(), fd); },
     "  state: busy (its lock held), not read\n", "pushes"},
    {"FifoList",
     [](DumpBusy& t) {
         // Makes a live FIFO before the list is locked, so the list isn't empty for want of one.
         t.fifo();
         return jov::fifo::fifoTable().walkLockForTest();
     },
     [](DumpBusy&, int fd) { return audiofifo_dump_all(fd); },
     "  state: busy (the list of instances held), not read\n", nullptr},
    {"LoggerLock", [](DumpBusy& t) { return LogPointDumpView::lockForTest(*t.logger()); },
     [](DumpBusy& t, int fd) { return logpoint_dump(t.logger(), fd); },
     "  state: busy (its lock held), not read\n", "failed opens"},
    {"LoggerList",
     [](DumpBusy& t) {
         t.logger();
         return jov::logpoint::loggerTable().walkLockForTest();
     },
     [](DumpBusy&, int fd) { return logpoint_dump_all(fd); },
     "  state: busy (the list of instances held), not read\n", nullptr},
    {"SpeakerLock", [](DumpBusy& t) { return &t.makeHelper().mLock; },
     [](DumpBusy& t, int fd) { return jov::speaker::dumpHelper(&t.helper(), fd); },
     "  state: busy (its lock held), not read\n", "ramps started"},
    {"SpeakerCreationLock", [](DumpBusy&) { return &TestHelper::mInstanceLock; },
     [](DumpBusy&, int fd) { return jsh_dump(fd); },
     "  state: busy (the creation lock held), not read\n", "ramps started"},
    {"DaemonSlotLock", [](DumpBusy&) { return &jov::gAdspdSlotLock; },
     [](DumpBusy&, int fd) { return adspd_dump(fd); },
     "  deferred request: busy (slot lock held), not read\n", "requests sent"},
    {"EchoLock", [](DumpBusy&) { return &jov::echo::gEchoLock; },
     [](DumpBusy&, int fd) { return echo_control_dump(fd); },
     "  state: busy (the echo lock held), not read\n", "enables"},
};

TEST_P(DumpBusy, ReturnsWhileTheLockIsHeldAndSaysBusy) {
    const BusyCase& c = GetParam();
    // The row's function runs here on the test's thread, so the object exists before its lock is
    // taken.
    LockHolder holder(c.lock(*this));
    ASSERT_TRUE(holder.waitHeld());
    DumpRun run([this, &c](int fd) { return c.dump(*this, fd); });
    const bool returned = run.done();
    // Must come before the assertion: a failed ASSERT returns, and run is destroyed before holder,
    // so its join would wait forever on a lock still held.
    holder.release();
    ASSERT_TRUE(returned) << "the dump waited for the lock";
    const Captured captured = run.captured();
    // A busy state is reported in the text only; the dump still counts as successful.
    EXPECT_EQ(captured.result, 0);
    EXPECT_NE(captured.text.find(c.busyLine), std::string::npos) << captured.text;
    if (c.counterLine != nullptr) {
        // Looks for a name such as "  pushes: " and leaves the value unchecked.
        EXPECT_NE(captured.text.find(std::string("  ") + c.counterLine + ": "), std::string::npos)
            << captured.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Locks, DumpBusy, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BusyCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace jovtest
