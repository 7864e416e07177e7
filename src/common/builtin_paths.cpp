#include "common/builtin_paths.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <new>

namespace jov {
namespace {

constexpr int kPathCount = 3;

// Indexed by BuiltinPath, so the order must match the enum.
const char* const kBuiltin[kPathCount] = {
    "/proc/asound/cards",
    "/data/debug",
    "/dev/socket/adspdsock",
};

// The path a test set, or null. Read with one atomic load and no lock: the
// shipped library reads these on its callers' threads and never sets them.
std::atomic<const char*> gOverride[kPathCount] = {};

// Every path a test ever set, kept for the life of the process, since a
// reader may still be copying one that has since been replaced.
struct KeptPath {
    char* path;
    KeptPath* next;
};
std::mutex gKeptLock;  // the test-only setters' lock
KeptPath* gKept = nullptr;

}  // namespace

std::string builtinPath(BuiltinPath which) {
    const int i = static_cast<int>(which);
    const char* overridden = gOverride[i].load(std::memory_order_acquire);
    return std::string(overridden != nullptr ? overridden : kBuiltin[i]);
}

bool copyBuiltinPath(BuiltinPath which, char* out, size_t size) {
    if (size == 0) return false;
    const int i = static_cast<int>(which);
    const char* overridden = gOverride[i].load(std::memory_order_acquire);
    const char* path = overridden != nullptr ? overridden : kBuiltin[i];
    const size_t length = strlen(path);
    const size_t copied = length < size ? length : size - 1;
    memcpy(out, path, copied);
    out[copied] = '\0';
    return copied == length;
}

void overrideBuiltinPathForTest(BuiltinPath which, const char* path) {
    const int i = static_cast<int>(which);
    if (path == nullptr) {
        gOverride[i].store(nullptr, std::memory_order_release);
        return;
    }
    // Out of memory the override stays as it was.
    char* const copy = strdup(path);
    KeptPath* const kept = copy != nullptr ? new (std::nothrow) KeptPath{copy, nullptr} : nullptr;
    if (kept == nullptr) {
        free(copy);
        return;
    }
    std::lock_guard<std::mutex> lock(gKeptLock);
    kept->next = gKept;
    gKept = kept;
    gOverride[i].store(copy, std::memory_order_release);
}

}  // namespace jov
