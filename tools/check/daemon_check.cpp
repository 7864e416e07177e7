/*
 * Probes the DSP daemon in steps, each run only when the one before it passed: the socket file, a
 * connection and, with --write, a request and its answer. The answer and a lost connection are
 * reported by callbacks, which record them in gAnswers and wake the thread waiting in roundTrip.
 * The fields of gAnswers are read and written under its lock. Each flag is cleared before the call
 * that can set it: dropped before connecting, answered before sending.
 */
#include "daemon_check.h"

#include <errno.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "adspd/adspd_internal.h"
#include "common/builtin_paths.h"
#include "common/pacing.h"
#include "echo/echo_dsp_codes.h"
#include "jov_adspd.h"

namespace jovcheck {
namespace {

// The request of the round trip: the echo control's key
// with the value that says echo control is off, the DSP's state at rest.
using jov::echo::kEchoControlKey;
constexpr int kEchoControlOff = 0;
// How long the round trip waits for the answer.
constexpr int kAnswerWaitMs = 1000;

// What the client's receive thread reports.
struct Answers {
    std::mutex lock;
    std::condition_variable changed;
    bool answered = false;
    bool dropped = false;
    // These three hold a result only while answered is true; they are not cleared between
    // requests.
    int status = 0;
    int32_t key = 0;
    int32_t value = 0;
};

Answers gAnswers;

void onKeyValue(int status, int32_t key, int32_t value) {
    std::lock_guard<std::mutex> lock(gAnswers.lock);
    gAnswers.answered = true;
    gAnswers.status = status;
    gAnswers.key = key;
    gAnswers.value = value;
    gAnswers.changed.notify_all();
}

void onDisconnect() {
    std::lock_guard<std::mutex> lock(gAnswers.lock);
    gAnswers.dropped = true;
    gAnswers.changed.notify_all();
}

adspd_callbacks callbacks() {
    // Value-initialised, so a member not set below is zero.
    adspd_callbacks table{};
    table.key_value_cb = onKeyValue;
    table.disconnect_cb = onDisconnect;
    return table;
}

// Has static storage, so the pointer given to adspd_connect_ver stays valid however long the
// client keeps it.
const adspd_callbacks kCallbacks = callbacks();

// False when the socket is missing or is no socket (a failure added).
bool checkSocket(const std::string& path, Report* report) {
    // stat follows symbolic links, so a link that leads to a socket passes as well.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        report->add(Status::kFail, "daemon.socket", path, strerror(errno));
        return false;
    }
    if (!S_ISSOCK(st.st_mode)) {
        report->add(Status::kFail, "daemon.socket", path, "exists, but is not a socket");
        return false;
    }
    report->add(Status::kOk, "daemon.socket", path, "exists");
    return true;
}

void roundTrip(Report* report) {
    {
        std::lock_guard<std::mutex> lock(gAnswers.lock);
        // Cleared before sending, since clearing it afterwards could wipe out an answer that came
        // at once. dropped is left alone: a connection lost since checkDaemon connected must still
        // end the wait.
        gAnswers.answered = false;
    }
    const int sent = adspd_key_value(kEchoControlKey, kEchoControlOff);
    if (sent != 0) {
        report->add(Status::kFail, "daemon.key_value", "",
                    format("the request (key %d, value %d) can't be sent: %d (%s)", kEchoControlKey,
                           kEchoControlOff, sent, strerror(-sent)));
        return;
    }
    std::unique_lock<std::mutex> lock(gAnswers.lock);
    // The predicate is tested before the first sleep, so an answer that came before the lock was
    // taken is not missed, and a spurious wake-up doesn't end the wait.
    gAnswers.changed.wait_for(lock, std::chrono::milliseconds(jov::pacedMs(kAnswerWaitMs)),
                              [] { return gAnswers.answered || gAnswers.dropped; });
    // answered is tested before dropped: an answer counts even when the connection was lost right
    // after it.
    if (gAnswers.answered && gAnswers.status == 0) {
        report->add(Status::kOk, "daemon.key_value", "",
                    format("key %d, value %d (echo control off) answered with key %d, value %d",
                           kEchoControlKey, kEchoControlOff, gAnswers.key, gAnswers.value));
    } else if (gAnswers.answered) {
        report->add(Status::kFail, "daemon.key_value", "",
                    format("key %d, value %d answered with status %d", kEchoControlKey,
                           kEchoControlOff, gAnswers.status));
    } else if (gAnswers.dropped) {
        report->add(Status::kFail, "daemon.key_value", "",
                    "the daemon closed the connection instead of answering");
    } else {
        report->add(Status::kFail, "daemon.key_value", "",
                    format("no answer within %d ms", kAnswerWaitMs));
    }
}

}  // namespace

void checkDaemon(const Options& options, Report* report) {
    const std::string path = jov::builtinPath(jov::BuiltinPath::kAdspdSocket);
    if (!checkSocket(path, report)) return;
    {
        std::lock_guard<std::mutex> lock(gAnswers.lock);
        gAnswers.dropped = false;
    }
    // Cleared so that an errno left by an earlier call is not reported as the reason for this
    // failure.
    errno = 0;
    const int connected = adspd_connect_ver(ADSPD_LIB_VERSION, &kCallbacks);
    if (connected != 0) {
        // Copied first, because building the text below may change errno.
        const int error = errno;
        std::string reason = format("adspd_connect_ver gives %d", connected);
        if (connected == -1 && error == EAGAIN) {
            reason = format(
                "no connection within %d ms: its listen queue is full, so the daemon "
                "accepts nothing (alive but stuck)",
                jov::kAdspdConnectTimeoutMs);
        } else if (connected == -1) {
            reason = format("refused: %s", strerror(error));
        }
        report->add(Status::kFail, "daemon.connect", path, reason);
        return;
    }
    report->add(Status::kOk, "daemon.connect", path,
                format("takes a connection with version %d", ADSPD_LIB_VERSION));
    if (options.write) roundTrip(report);
    adspd_disconnect();
}

}  // namespace jovcheck
