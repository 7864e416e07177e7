// A receive thread that ends after a hang-up must not close the next
// connection's socket when the owner disconnects and reconnects meanwhile.
// Its own executable: it interposes pthread_mutex_lock to widen the window it
// looks at.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "adspd/adspd_internal.h"
#include "adspd/adspd_state.h"
#include "adspd_fake/fake_adspd.h"
#include "common/builtin_paths.h"
#include "jov_adspd.h"
#include "support/temp_dir.h"

namespace {
thread_local bool tDelaySocketLock = false;
std::atomic<bool> gHungUpSeen{false};
void onDisconnect() {
    tDelaySocketLock = true;  // on the receive thread
    gHungUpSeen = true;
}
void onKeyValue(int, int, int) {}
}  // namespace

// Delays the ending receive thread's close of the socket (the socket lock is
// the lock it takes after disconnect_cb), so that a disconnect and a connect
// made meanwhile would find the gap if there were one.
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
extern "C" int pthread_mutex_lock(pthread_mutex_t* m) {
    using Fn = int (*)(pthread_mutex_t*);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    if (tDelaySocketLock && m == &jov::gAdspdSocketLock) {
        tDelaySocketLock = false;
        usleep(300 * 1000);
    }
    return real(m);
}
#define JOV_LOCK_DELAY_INTERPOSED 1
#endif

namespace {

TEST(AdspdCloseRace, EndedReceiveThreadDoesNotCloseTheNextConnection) {
#ifndef JOV_LOCK_DELAY_INTERPOSED
    GTEST_SKIP() << "needs the lock interposer (default build only)";
#endif
    jovtest::TempDir dir;
    const std::string sock = dir.file("sock");
    jovfake::FakeAdspd fake(sock);
    fake.setResponder(jovfake::okResponse);
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kAdspdSocket, sock.c_str());
    adspd_callbacks table{};
    table.disconnect_cb = onDisconnect;
    table.key_value_cb = onKeyValue;
    ASSERT_EQ(0, adspd_connect_ver(ADSPD_LIB_VERSION, &table));
    ASSERT_TRUE(fake.waitForConnections(1));

    fake.hangUp();
    while (!gHungUpSeen) usleep(1000);
    usleep(100 * 1000);  // the old thread has detached itself by now
    // The owner resets its connection: disconnect, then connect again.
    adspd_disconnect();
    ASSERT_EQ(0, adspd_connect_ver(ADSPD_LIB_VERSION, &table));
    ASSERT_TRUE(fake.waitForConnections(2));
    usleep(500 * 1000);  // the old thread runs its close

    EXPECT_GE(jov::gAdspdSocket.load(), 0) << "the new connection's socket was closed";
    EXPECT_EQ(0, adspd_key_value(1, 2));
    adspd_disconnect();
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kAdspdSocket, nullptr);
}

}  // namespace
