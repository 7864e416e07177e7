// Paths built into the shipped library. There is no configuration; the
// override exists only so that tests can point a subsystem at a temporary
// file, directory or socket. It is internal: neither declared in include/ nor
// exported from the shared object.
#ifndef JOV_COMMON_BUILTIN_PATHS_H
#define JOV_COMMON_BUILTIN_PATHS_H

#include <string>

namespace jov {

enum class BuiltinPath {
    kSoundCards,   // "/proc/asound/cards"
    kDebugDir,     // "/data/debug"
    kAdspdSocket,  // "/dev/socket/adspdsock"
};

// The path currently in force for `which`: an atomic read and a copy, no
// lock.
std::string builtinPath(BuiltinPath which);

// Test seam: replaces the path for `which`; nullptr restores the built-in one.
void overrideBuiltinPathForTest(BuiltinPath which, const char* path);

}  // namespace jov

#endif  // JOV_COMMON_BUILTIN_PATHS_H
