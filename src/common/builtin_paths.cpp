#include "common/builtin_paths.h"

#include <string.h>

#include <algorithm>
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

size_t copyBuiltinPath(BuiltinPath which, char* out, size_t size) {
    if (size == 0) return 0;
    const int i = static_cast<int>(which);
    std::lock_guard<std::mutex> lock(gOverrideLock);
    const char* path = gOverridden[i] ? gOverride[i].c_str() : kBuiltin[i];
    const size_t length = std::min(strlen(path), size - 1);
    memcpy(out, path, length);
    out[length] = '\0';
    return length;
}

void overrideBuiltinPathForTest(BuiltinPath which, const char* path) {
    const int i = static_cast<int>(which);
    std::lock_guard<std::mutex> lock(gOverrideLock);
    gOverridden[i] = path != nullptr;
    gOverride[i] = path != nullptr ? path : "";
}

}  // namespace jov
