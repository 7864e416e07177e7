// The logger's folder as jovaudio-check reports it.
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "logger_check.h"
#include "tools/check_fixture.h"

namespace jovtest {
namespace {

using jovcheck::Result;
using jovcheck::Status;

using LoggerCheck = CheckTest;

// readdir64: on 32-bit ARM under qemu, readdir() of an ext4 folder fails, its
// 64-bit inode numbers and offsets not fitting.
std::vector<std::string> dirEntries(const std::string& dir) {
    // The names come in the order the folder gives them, unsorted, so comparing them with a list
    // is reliable only for one entry at most.
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    // A folder that can't be opened looks like an empty one here, so a caller should expect at
    // least one name to notice the difference.
    if (d == nullptr) return names;
    while (const struct dirent64* e = readdir64(d)) {
        // Only the two standard entries are skipped, by their full names, so a leftover hidden
        // file would still show up.
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    closedir(d);
    return names;
}

TEST_F(LoggerCheck, AWritableFolderWithItsFreeSpace) {
    const Result result = only(run(jovcheck::checkLogger), "logger.folder");
    EXPECT_EQ(result.subject, debugDir());
    // Only the start is compared, since the rest depends on the disk under the temporary folder. A
    // nearly full disk gives "writable, but only ...", which also matches, and so the status isn't
    // checked.
    EXPECT_EQ(result.reason.rfind("writable, ", 0), 0u) << result.reason;
    ASSERT_GE(result.figures.size(), 1u);
    EXPECT_EQ(result.figures[0].first, "free_bytes");
    EXPECT_GT(result.figures[0].second, 0.0);
}

TEST_F(LoggerCheck, AMissingFolderOrAFileFails) {
    ASSERT_EQ(rmdir(debugDir().c_str()), 0);
    Result result = only(run(jovcheck::checkLogger), "logger.folder");
    EXPECT_EQ(result.status, Status::kFail);
    EXPECT_EQ(result.reason, "No such file or directory");
    // A plain file now takes the folder's path, so the path exists but can't hold a log.
    writeFile(debugDir(), "");
    result = only(run(jovcheck::checkLogger), "logger.folder");
    EXPECT_EQ(result.status, Status::kFail);
    EXPECT_EQ(result.reason, "exists, but is not a folder");
    // Puts an empty folder back in place of the file, as it was before the test.
    unlink(debugDir().c_str());
    mkdir(debugDir().c_str(), 0755);
}

TEST_F(LoggerCheck, AFolderItCannotWriteFails) {
    // Permission bits don't hold root back, so the folder would count as writable and the test
    // would fail.
    if (geteuid() == 0) GTEST_SKIP() << "root writes to any folder";
    ASSERT_EQ(chmod(debugDir().c_str(), 0555), 0);
    const Result result = only(run(jovcheck::checkLogger), "logger.folder");
    // Write permission comes back before the expectations, so the folder is usable again whatever
    // they find.
    chmod(debugDir().c_str(), 0755);
    EXPECT_EQ(result.status, Status::kFail);
    EXPECT_EQ(result.reason, "not writable: Permission denied");
}

// Free space is counted in whole blocks of 4096 bytes, rounded down: 2500000000 bytes become
// 610351 blocks, or 2499997696 bytes.
struct statvfs space(uint64_t freeBytes, uint64_t inodes, uint64_t freeInodes) {
    struct statvfs fs {};
    fs.f_frsize = 4096;
    fs.f_bavail = freeBytes / 4096;
    fs.f_files = inodes;
    fs.f_favail = freeInodes;
    return fs;
}

// What the check makes of a folder it may write, from what creating a file
// there and statvfs gave.
TEST(LoggerFolderReport, EachFindingGivesItsResult) {
    // createError is the errno from creating a file, 0 when that worked. When haveSpace is false,
    // space is not passed on.
    struct Row {
        const char* what;
        int createError;
        bool haveSpace;
        struct statvfs space;
        Status status;
        const char* reason;
    };
    // An error from creating a file decides the result, however much space is free. A total of 0
    // inodes means no limit, not that none are left. A minute of 16-bit stereo at 48 kHz takes
    // 11520000 bytes, and 11517952 is the largest whole number of blocks below that.
    const Row rows[] = {
        {"space and inodes", 0, true, space(2500000000u, 1000, 900), Status::kOk,
         "writable, 2.5 GB free, 900 of 1000 inodes free"},
        {"no inode accounting", 0, true, space(2500000000u, 0, 0), Status::kOk,
         "writable, 2.5 GB free, no inode limit"},
        {"under a minute of stereo", 0, true, space(11517952, 1000, 900), Status::kWarn,
         "writable, but only 11.5 MB free: less than a minute of 48 kHz stereo; 900 of 1000 "
         "inodes free"},
        {"space but no inode", ENOSPC, true, space(2500000000u, 1000, 0), Status::kFail,
         "no file can be created there: No space left on device (2.5 GB free, 0 of 1000 "
         "inodes free)"},
        {"a read-only file system", EROFS, true, space(2500000000u, 1000, 900), Status::kFail,
         "no file can be created there: Read-only file system (2.5 GB free, 900 of 1000 "
         "inodes free)"},
        {"no figures, no file",
         EIO,
         false,
         {},
         Status::kFail,
         "no file can be created there: Input/output error"},
        {"no figures",
         0,
         false,
         {},
         Status::kWarn,
         "writable; its free space can't be read: Function not implemented"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        jovcheck::Report report;
        // ENOSYS is passed for every row as the error from reading the space, but it shows only
        // where the file could be created and no figures exist.
        jovcheck::reportFolder("/data/debug", row.createError, row.haveSpace ? &row.space : nullptr,
                               ENOSYS, &report);
        const Result result = only(report, "logger.folder", "/data/debug");
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.reason, row.reason);
    }
}

TEST(LoggerFolderReport, GivesFreeBytesAndInodesAsFigures) {
    jovcheck::Report report;
    const struct statvfs fs = space(2500000000u, 1000, 900);
    jovcheck::reportFolder("/data/debug", 0, &fs, 0, &report);
    const Result result = only(report, "logger.folder");
    ASSERT_EQ(result.figures.size(), 2u);
    EXPECT_EQ(result.figures[0].first, "free_bytes");
    // The whole blocks from space(), not the 2500000000 asked for. A double holds this number
    // exactly, so plain equality works.
    EXPECT_EQ(result.figures[0].second, 2499997696.0);
    EXPECT_EQ(result.figures[1].first, "free_inodes");
    EXPECT_EQ(result.figures[1].second, 900.0);
}

// The probe file goes again: the folder holds what it held.
TEST_F(LoggerCheck, LeavesNoFileBehind) {
    // A file that was there before shows that the check removes its own probe and nothing else.
    writeFile(debugDir() + "/kept", "x");
    const Result result = only(run(jovcheck::checkLogger), "logger.folder");
    EXPECT_EQ(result.status, Status::kOk) << result.reason;
    EXPECT_EQ(dirEntries(debugDir()), std::vector<std::string>{"kept"});
    unlink((debugDir() + "/kept").c_str());
}

}  // namespace
}  // namespace jovtest
