// adspd_disconnect while a sender is blocked on a daemon that has
// stopped reading.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "common/builtin_paths.h"
#include "jov_adspd.h"
#include "support/temp_dir.h"

namespace {

void onDisconnect() {}
void onStatus(int) {}

// Accepts one client and never reads from it.
struct SilentDaemon {
    int listenFd = -1;
    int clientFd = -1;
    explicit SilentDaemon(const std::string& path) {
        listenFd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        strncpy(a.sun_path, path.c_str(), sizeof(a.sun_path) - 1);
        EXPECT_EQ(bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
        EXPECT_EQ(listen(listenFd, 4), 0);
    }
    void acceptOne() { clientFd = accept(listenFd, nullptr, nullptr); }
    ~SilentDaemon() {
        if (clientFd >= 0) close(clientFd);
        close(listenFd);
    }
};

TEST(AdspdStuckDaemon, DisconnectReturnsWhileASenderIsBlockedOnAStuckDaemon) {
    jovtest::TempDir dir;
    const std::string sock = dir.file("sock");
    SilentDaemon daemon(sock);
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kAdspdSocket, sock.c_str());
    adspd_callbacks table{};
    table.disconnect_cb = onDisconnect;
    table.load_acoustic_model_cb = onStatus;
    ASSERT_EQ(0, adspd_connect_ver(ADSPD_LIB_VERSION, &table));
    daemon.acceptOne();
    const std::string model = dir.file("model.bin");
    jovtest::writeFile(model, std::string(65535, 'm'));

    // Fills the socket buffers; the last send blocks (the daemon is stuck).
    std::atomic<int> sent{0};
    std::atomic<int> lastResult{0};
    std::thread sender([&] {
        int result;
        while ((result = adspd_load_acoustic_model(model.c_str())) == 0) ++sent;
        lastResult.store(result);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int before = sent.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(before, sent.load()) << "sender should be blocked by now";

    auto done = std::async(std::launch::async, [] { adspd_disconnect(); });
    const bool returned = done.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    // Unblock everything (the daemon goes away) so that the test can end.
    shutdown(daemon.clientFd, SHUT_RDWR);
    done.wait();
    sender.join();
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kAdspdSocket, nullptr);
    EXPECT_TRUE(returned) << "adspd_disconnect() hung while another thread was blocked in send";
    // The stuck send gave up with the send time-out instead of waiting for ever.
    EXPECT_EQ(lastResult.load(), -5);
}

}  // namespace
