// Paths built into the shipped library. There is no configuration; the
// override exists only so that tests can point a subsystem at a temporary
// file, directory or socket. It is internal: neither declared in include/ nor
// exported from the shared object.
#ifndef JOV_COMMON_BUILTIN_PATHS_H
#define JOV_COMMON_BUILTIN_PATHS_H

#include <stddef.h>

#include <string>

namespace jov {

enum class BuiltinPath {
    kSoundCards,   // "/proc/asound/cards"
    kDebugDir,     // "/data/debug"
    kAdspdSocket,  // "/dev/socket/adspdsock"
};

// The path currently in force for `which`: an atomic read and a copy, no
// lock. Allocates when the path is longer than the string's inline room, and
// then throws std::bad_alloc when memory is short: where that matters use
// copyBuiltinPath.
std::string builtinPath(BuiltinPath which);

// Copies the path in force for `which` into `out`, which has room for `size`
// characters, its terminator included. Allocates nothing. False when the path
// is longer: `out` then holds as much of it as fits.
bool copyBuiltinPath(BuiltinPath which, char* out, size_t size);

// Test seam: replaces the path for `which`; nullptr restores the built-in one.
void overrideBuiltinPathForTest(BuiltinPath which, const char* path);

}  // namespace jov

#endif  // JOV_COMMON_BUILTIN_PATHS_H
