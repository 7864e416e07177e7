// A fresh directory under $TMPDIR (or /tmp), removed with its contents when
// the object goes out of scope.
#ifndef JOV_TESTS_SUPPORT_TEMP_DIR_H
#define JOV_TESTS_SUPPORT_TEMP_DIR_H

#include <string>

namespace jovtest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return mPath; }
    std::string file(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

// Whole contents of a file; empty when it can't be read.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& contents);

}  // namespace jovtest

#endif  // JOV_TESTS_SUPPORT_TEMP_DIR_H
