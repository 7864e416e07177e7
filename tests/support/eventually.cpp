/*
 * Bounds waits on other threads, either by polling a condition or by running a call on its own
 * thread under a time limit.
 */
#include "support/eventually.h"

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace jovtest {

bool eventually(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the clock, so it is checked at least once, and again after
    // the last sleep.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void returnsWithin(const char* what, const std::function<void()>& work, int timeoutMs) {
    auto returned = std::make_shared<std::promise<void>>();
    std::future<void> done = returned->get_future();
    std::thread worker([work, returned] {
        work();
        returned->set_value();
    });
    // A timeout must not reach the end of the function: destroying a joinable std::thread calls
    // std::terminate.
    if (done.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready) {
        fprintf(stderr, "FAILED: %s did not return within %d ms: it hangs\n", what, timeoutMs);
        // _Exit need not flush stdio buffers.
        fflush(stderr);
        _Exit(EXIT_FAILURE);
    }
    worker.join();
}

}  // namespace jovtest
