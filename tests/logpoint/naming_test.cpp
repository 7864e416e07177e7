// Naming the output file: the default directory, absolute and relative names,
// truncation, timestamped names and refusals while the writer runs.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "common/builtin_paths.h"
#include "logpoint/log_point_clock.h"
#include "logpoint/log_point_fixture.h"
#include "logpoint/log_point_inspector.h"
#include "support/log_capture.h"

namespace jovtest {
namespace {

// Longest name kept, not counting the terminating null; anything longer is cut, not refused.
constexpr size_t kMaxName = 254;

// Sets the process umask for one test.
class UmaskGuard {
public:
    // umask() installs the new mask and returns the old one, so a single call both sets and saves
    // it. The mask belongs to the whole process, not to the calling thread.
    explicit UmaskGuard(mode_t mask) : mOld(umask(mask)) {}
    ~UmaskGuard() { umask(mOld); }

private:
    mode_t mOld;
};

// Sets TZ for one test.
class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const char* tz) {
        const char* old = getenv("TZ");
        // An unset TZ and an empty one mean different things to the C library, so the flag records
        // which it was and the destructor can restore either.
        mHadOld = old != nullptr;
        // Copied before setenv(), which may invalidate the pointer getenv() returned.
        if (mHadOld) mOld = old;
        setenv("TZ", tz, 1);
        // localtime_r() isn't required to look at TZ again by itself; tzset() makes the new zone
        // take effect.
        tzset();
    }
    ~TimeZoneGuard() {
        if (mHadOld) {
            setenv("TZ", mOld.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool mHadOld = false;
    std::string mOld;
};

// Fixes the clock that timestamped names read for one test.
class ClockGuard {
public:
    explicit ClockGuard(time_t now) { jov::fixLogPointClockForTest(&now); }
    // Null ends the fixing, which tests that compare against time() depend on.
    ~ClockGuard() { jov::fixLogPointClockForTest(nullptr); }
};

// False both for a missing path and for one that isn't a directory; `mode` is then left untouched,
// so callers set it beforehand. The mask 07777 drops the file type and keeps the permission bits,
// so the result compares directly with 0755.
bool isDirectory(const std::string& path, mode_t* mode) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    *mode = st.st_mode & 07777;
    return true;
}

// Seconds since the epoch of a UTC calendar time.
time_t utc(int year, int month, int day, int hour, int minute, int second) {
    struct tm t = {};
    // struct tm counts years from 1900 and months from 0: January 2026 is stored as 126 and 0.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // Unlike mktime(), timegm() ignores TZ, so the result is the same inside a TimeZoneGuard.
    return timegm(&t);
}

class NamingTest : public LogPointTest {};

TEST_F(NamingTest, RelativeNameIsPlacedInTheDefaultDirectoryMadeWithMode0755) {
    // mkdir() clears the bits of the umask from the mode it is given. With a common mask of 022 a
    // directory asked for with 0777 would also come out as 0755; with 0 the exact mode shows.
    UmaskGuard noMask(0);
    LogPoint logger;
    logger.setFile("capture.pcm");
    EXPECT_EQ(std::string(getFilename(&logger)), debugDir() + "/capture.pcm");
    mode_t mode = 0;
    ASSERT_TRUE(isDirectory(debugDir(), &mode));
    EXPECT_EQ(mode, 0755u);
    EXPECT_TRUE(loggedTexts(kTag).empty());
}

TEST_F(NamingTest, ExistingDefaultDirectoryIsLeftAsItIs) {
    ASSERT_EQ(mkdir(debugDir().c_str(), 0700), 0);
    // The umask may have taken bits from the mkdir() above; chmod() isn't subject to it. 0700
    // differs from the 0755 the logger uses, so a changed mode would be noticed.
    ASSERT_EQ(chmod(debugDir().c_str(), 0700), 0);
    LogPoint logger;
    logger.setFile("capture.pcm");
    EXPECT_EQ(std::string(getFilename(&logger)), debugDir() + "/capture.pcm");
    mode_t mode = 0;
    ASSERT_TRUE(isDirectory(debugDir(), &mode));
    EXPECT_EQ(mode, 0700u);
    EXPECT_TRUE(loggedTexts(kTag).empty());
}

TEST_F(NamingTest, AbsoluteNameIsStoredUnchangedAndTheDefaultDirectoryLeftAlone) {
    LogPoint logger;
    logger.setFile("/sdcard/a.raw");
    EXPECT_STREQ(getFilename(&logger), "/sdcard/a.raw");
    mode_t mode = 0;
    // The directory doesn't exist when the test starts, so finding none shows that an absolute
    // name creates nothing.
    EXPECT_FALSE(isDirectory(debugDir(), &mode));
}

TEST_F(NamingTest, DefaultPathIsTheDirectoryAndASlash) {
    LogPoint logger;
    logger.setDefaultPath();
    EXPECT_EQ(std::string(getFilename(&logger)), debugDir() + "/");
    mode_t mode = 0;
    EXPECT_TRUE(isDirectory(debugDir(), &mode));
}

TEST_F(NamingTest, LongNamesAreCutTo254Characters) {
    const std::string dirSlash = debugDir() + "/";
    // Leaves room for at least one character of the name; otherwise the unsigned subtraction
    // kMaxName - dirSlash.size() below could wrap around.
    ASSERT_LT(dirSlash.size(), kMaxName);
    const std::string longRelative(300, 'r');
    const std::string longAbsolute = "/" + std::string(299, 'a');
    // 1 + 253 = 254 characters: the longest name that is still kept whole.
    const std::string exactAbsolute = "/" + std::string(253, 'e');

    struct Case {
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {longAbsolute, longAbsolute.substr(0, kMaxName)},
        {exactAbsolute, exactAbsolute},
        {longRelative, dirSlash + longRelative.substr(0, kMaxName - dirSlash.size())},
        {"short.raw", dirSlash + "short.raw"},
    };
    for (const Case& c : cases) {
        LogPoint logger;
        logger.setFile(c.name.c_str());
        EXPECT_EQ(std::string(getFilename(&logger)), c.expected) << c.name.size() << " characters";
        EXPECT_LE(strlen(getFilename(&logger)), kMaxName);
    }
}

TEST_F(NamingTest, RelativeNameBehindAnElevenCharacterDirectoryKeeps242Characters) {
    // The built-in "/data/debug" is 11 characters long; so is this directory,
    // made in the working directory because a phone has no /tmp.
    char dir[] = "jovlgXXXXXX";
    // mkdtemp() replaces the six X in place, so `dir` has to be a writable array. The length stays
    // 5 + 6 = 11.
    ASSERT_NE(mkdtemp(dir), nullptr);
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kDebugDir, dir);
    const std::string name(300, 'n');
    {
        LogPoint logger;
        logger.setFile(name.c_str());
        // 254 - 11 for the directory - 1 for the slash leaves 242.
        EXPECT_EQ(std::string(getFilename(&logger)), std::string(dir) + "/" + name.substr(0, 242));
    }
    // rmdir() removes only an empty directory. No block was logged, so no output file was made in
    // it.
    rmdir(dir);
}

TEST_F(NamingTest, DirectoryThatCannotBeMadeIsLoggedAndTheNameComposedAllTheSame) {
    // mkdir() makes one level only; as the parents are missing it fails with ENOENT, whose text
    // ends the expected message.
    const std::string dir = file("missing/parent/debug");
    jov::overrideBuiltinPathForTest(jov::BuiltinPath::kDebugDir, dir.c_str());
    LogPoint logger;
    logger.setFile("capture.pcm");
    EXPECT_EQ(std::string(getFilename(&logger)), dir + "/capture.pcm");
    EXPECT_EQ(countLogged(kTag, "Couldn't create " + dir + " (No such file or directory)",
                          ANDROID_LOG_ERROR),
              1);
}

TEST_F(NamingTest, TimestampedNameUsesLocalMonthDayAndTimeWithoutTheYear) {
    TimeZoneGuard tz("EST5");  // five hours behind UTC, no daylight saving
    struct Case {
        time_t now;
        const char* prefix;
        const char* suffix;
        std::string expected;
    };
    // Local time is UTC minus 5 h. 13:07:06 on 9 January becomes 08:07:06, hence 0109080706;
    // 04:59:59 on 1 January falls back to 31 December, 23:59:59. The June rows would show 01 as
    // the hour if daylight saving applied. A prefix that begins with a slash makes the whole name
    // absolute, and empty parts are accepted, unlike null ones.
    const Case cases[] = {
        {utc(2026, 1, 9, 13, 7, 6), "rx_", ".wav", debugDir() + "/rx_0109080706.wav"},
        {utc(2027, 1, 1, 4, 59, 59), "tx_", ".raw", debugDir() + "/tx_1231235959.raw"},
        {utc(2026, 6, 15, 5, 0, 0), "/sdcard/in-", "", "/sdcard/in-0615000000"},
        {utc(2026, 6, 15, 5, 0, 0), "", "", debugDir() + "/0615000000"},
    };
    for (const Case& c : cases) {
        ClockGuard clock(c.now);
        LogPoint logger;
        logger.setFileWithTimestamp(c.prefix, c.suffix);
        EXPECT_EQ(std::string(getFilename(&logger)), c.expected);
    }
}

TEST_F(NamingTest, TimestampedNameReadsTheRealClock) {
    TimeZoneGuard tz("UTC0");
    LogPoint logger;
    // The second may change during the call, so the name may carry any time from `before` to
    // `after`; the loop below accepts each of them.
    const time_t before = time(nullptr);
    logger.setFileWithTimestamp("/x/", ".raw");
    const time_t after = time(nullptr);
    const std::string name = getFilename(&logger);
    bool matched = false;
    for (time_t t = before; t <= after; ++t) {
        struct tm local;
        localtime_r(&t, &local);
        char expected[64];
        snprintf(expected, sizeof(expected), "/x/%02d%02d%02d%02d%02d.raw", local.tm_mon + 1,
                 local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        matched = matched || name == expected;
    }
    EXPECT_TRUE(matched) << name;
}

TEST_F(NamingTest, TimestampedNameIsCutTo254Characters) {
    TimeZoneGuard tz("UTC0");
    ClockGuard clock(utc(2026, 1, 9, 8, 7, 6));
    const std::string prefix = "/" + std::string(249, 'p');
    LogPoint logger;
    logger.setFileWithTimestamp(prefix.c_str(), ".wav");
    // The prefix takes 1 + 249 = 250 characters, so only four remain: month and day fit, the time
    // and the suffix are lost.
    EXPECT_EQ(std::string(getFilename(&logger)), prefix + "0109");
}

TEST_F(NamingTest, NamingAndHeaderValuesAreRefusedWhileTheWriterRuns) {
    const std::string path = file("first.wav");
    const std::string data = patternBytes(100, 3);
    {
        LogPoint logger;
        logger.setFile(path.c_str());
        logger.setWaveHeaderInfo(8000, 1);
        // The first block starts the writer. The setters above came before it and were accepted;
        // the ones below come after it and are refused.
        logger.logData(data.data(), static_cast<unsigned>(data.size()));

        // Each refused call carries values that differ from the accepted ones, so a setter that
        // stored them despite its message would be caught below.
        logger.setFile(file("second.wav").c_str());
        logger.setFileWithTimestamp("rx_", ".wav");
        logger.setWaveHeaderInfo(16000, 2);
        logpoint_set_filename(&logger, "/elsewhere.raw");
        logger.setDefaultPath();

        EXPECT_EQ(std::string(getFilename(&logger)), path);
        EXPECT_EQ(LogPointInspector::sampleRate(logger), 8000u);
        EXPECT_EQ(LogPointInspector::channels(logger), 1u);
        // The messages come in call order. setFile() appears twice because logpoint_set_filename()
        // goes through it.
        EXPECT_EQ(loggedTexts(kTag), (std::vector<std::string>{
                                         "setFile() failed: logger already running",
                                         "setFileWithTimestamp() failed: logger already running",
                                         "setWaveHeaderInfo() failed: logger already running",
                                         "setFile() failed: logger already running",
                                         "setDefaultPath() failed: logger already running",
                                     }));
        for (const LogEntry& e : loggedEntries()) EXPECT_EQ(e.priority, ANDROID_LOG_ERROR);
    }
    // The writer kept the values it started with.
    const std::string contents = readFile(path);
    // A 44-byte WAV header and the 100 bytes logged. The file is read only after the logger's
    // scope has ended, when the writer is done.
    ASSERT_EQ(contents.size(), 144u);
    // In the WAV header the channel count starts at byte 22 and the sample rate at byte 24, both
    // little-endian. 8000 is 0x1F40, so its two low bytes, 0x40 and 0x1F, are enough here.
    EXPECT_EQ(static_cast<uint8_t>(contents[22]), 1u);
    EXPECT_EQ(static_cast<uint8_t>(contents[24]) | static_cast<uint8_t>(contents[25]) << 8, 8000);
    mode_t mode = 0;
    // The relative name "rx_" and setDefaultPath() would have made the directory, had they not
    // been refused first.
    EXPECT_FALSE(isDirectory(debugDir(), &mode));
}

TEST_F(NamingTest, UnnamedLoggerHasAnEmptyNameAndItsWriterFailsToOpen) {
    const std::string first = patternBytes(64, 1);
    const std::string second = patternBytes(64, 2);
    const std::string path = file("named-late.raw");
    {
        LogPoint logger;
        EXPECT_STREQ(getFilename(&logger), "");
        logger.logData(first.data(), static_cast<unsigned>(first.size()));
        // The open fails on the writer's thread, some time after logData() returns. Without this
        // wait the setFile() below could still be refused as coming while the logger runs.
        ASSERT_TRUE(waitFor([&] { return !LogPointInspector::isRunning(logger); }));
        // The empty name leaves two spaces in a row in the message.
        EXPECT_EQ(countLogged(kTag, "Cannot open file  for logging (No such file or directory)",
                              ANDROID_LOG_ERROR),
                  1);
        // A writer that can't open its file leaves the block in the queue.
        EXPECT_EQ(LogPointInspector::queuedBlocks(logger), 1u);

        logger.setFile(path.c_str());
        logger.logData(second.data(), static_cast<unsigned>(second.size()));
    }
    // The held block is written ahead of the newer one, so the late name loses nothing.
    EXPECT_EQ(readFile(path), first + second);
}

}  // namespace
}  // namespace jovtest
