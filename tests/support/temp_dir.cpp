/*
 * Makes a uniquely named directory for a test, removes it with its contents afterwards, and reads
 * or writes a whole file in one call.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace jovtest {

// A phone has no /tmp; its test programs run with /data/local/tmp.
#ifdef __ANDROID__
constexpr char kDefaultTempBase[] = "/data/local/tmp";
#else
constexpr char kDefaultTempBase[] = "/tmp";
#endif

TempDir::TempDir() {
    const char* base = getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : kDefaultTempBase) + "/jovtest-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the directory's real name only after
    // this call.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed for " << pattern;
    }
    mPath = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload reports trouble through its argument instead of throwing out of a
    // destructor.
    std::filesystem::remove_all(mPath, ignored);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

}  // namespace jovtest
