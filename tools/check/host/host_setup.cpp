/*
 * Applies the host-only options in the constructor and takes them back in the destructor. Paths
 * given by the user are set first; a simulated card list is written to a temporary folder only
 * when no list was given.
 */
#include "host/host_setup.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "common/builtin_paths.h"
#include "speaker/proximity_sensor.h"

namespace jovcheck {
namespace {

void pointAt(jov::BuiltinPath which, const std::string& path) {
    if (!path.empty()) jov::overrideBuiltinPathForTest(which, path.c_str());
}

}  // namespace

HostSetup::HostSetup(const Options& options) {
    pointAt(jov::BuiltinPath::kSoundCards, options.cardsPath);
    pointAt(jov::BuiltinPath::kDebugDir, options.logDir);
    pointAt(jov::BuiltinPath::kAdspdSocket, options.socketPath);
    if (!options.simulatePhone) return;
    defineSimulatedPhone();
    mResponder.reset(new ProximityResponder(jov::speaker::kFarDistance));
    if (!options.cardsPath.empty()) return;
    const char* tmp = getenv("TMPDIR");
    std::string dir =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/jovcheck.XXXXXX";
    // mkdtemp replaces the X's in place, so dir holds the real folder name afterwards.
    if (mkdtemp(&dir[0]) == nullptr) {
        mError = "cannot make a folder for the simulated card list under " + dir;
        return;
    }
    // Set before the file is written, so that the destructor removes the folder even when writing
    // fails.
    mCardListDir = dir;
    const std::string file = dir + "/cards";
    FILE* out = fopen(file.c_str(), "w");
    bool written = out != nullptr && fputs(kSimulatedCardList, out) >= 0;
    // fclose stands first so that the file is closed even after a failed fputs. Its result counts
    // too, because buffered text may only reach the disk here.
    if (out != nullptr) written = fclose(out) == 0 && written;
    if (!written) {
        mError = "cannot write the simulated card list " + file;
        return;
    }
    pointAt(jov::BuiltinPath::kSoundCards, file);
}

HostSetup::~HostSetup() {
    mResponder.reset();
    if (!mCardListDir.empty()) {
        // The file goes first, as rmdir removes only empty folders.
        unlink((mCardListDir + "/cards").c_str());
        rmdir(mCardListDir.c_str());
    }
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kSoundCards, nullptr);
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kDebugDir, nullptr);
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kAdspdSocket, nullptr);
}

}  // namespace jovcheck
