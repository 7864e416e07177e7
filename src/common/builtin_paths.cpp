#include "common/builtin_paths.h"

#include <string.h>

#include <mutex>

namespace jov {
namespace {

constexpr int kPathCount = 3;

const char* const kBuiltin[kPathCount] = {
    "/proc/asound/cards",
    "/data/debug",
    "/dev/socket/adspdsock",
};

std::mutex gOverrideLock;
std::string gOverride[kPathCount];
bool gOverridden[kPathCount] = {false, false, false};

}  // namespace

std::string builtinPath(BuiltinPath which) {
    const int i = static_cast<int>(which);
    std::lock_guard<std::mutex> lock(gOverrideLock);
    return gOverridden[i] ? gOverride[i] : std::string(kBuiltin[i]);
}

bool copyBuiltinPath(BuiltinPath which, char* out, size_t size) {
    if (size == 0) return false;
    const int i = static_cast<int>(which);
    std::lock_guard<std::mutex> lock(gOverrideLock);
    const char* path = gOverridden[i] ? gOverride[i].c_str() : kBuiltin[i];
    const size_t length = strlen(path);
    const size_t copied = length < size ? length : size - 1;
    memcpy(out, path, copied);
    out[copied] = '\0';
    return copied == length;
}

void overrideBuiltinPathForTest(BuiltinPath which, const char* path) {
    const int i = static_cast<int>(which);
    std::lock_guard<std::mutex> lock(gOverrideLock);
    gOverridden[i] = path != nullptr;
    gOverride[i] = path != nullptr ? path : "";
}

}  // namespace jov
