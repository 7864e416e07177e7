// jovaudio-convert given the input's own file as its output, under any name
// that leads to it, refuses before it writes anything: the input stays as it
// was and nothing is left beside it.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/convert_test_support.h"

namespace {

using converttest::CommandResult;

struct SpellingCase {
    const char* name;
    // Relative names are taken from the work folder, where the command runs;
    // "@work" stands for that folder's absolute path.
    const char* input;
    const char* output;
};

// The work folder holds in.wav, an empty folder sub, and these links to in.wav:
// hard.wav (a hard link), soft.wav (symbolic, relative), abs.wav (symbolic,
// absolute), chain.wav (symbolic, to soft.wav); folderlink is a symbolic link
// to the work folder itself.
const SpellingCase kCases[] = {
    {"same_path", "@work/in.wav", "@work/in.wav"},
    {"relative_and_absolute", "in.wav", "@work/in.wav"},
    {"dot_prefix", "in.wav", "./in.wav"},
    {"dot_segment", "@work/in.wav", "@work/./in.wav"},
    {"doubled_slash", "@work/in.wav", "@work//in.wav"},
    {"parent_segment", "in.wav", "sub/../in.wav"},
    {"through_a_linked_folder", "in.wav", "folderlink/in.wav"},
    {"hard_link", "in.wav", "hard.wav"},
    {"symbolic_link", "in.wav", "soft.wav"},
    {"absolute_symbolic_link", "in.wav", "abs.wav"},
    {"link_to_a_link", "in.wav", "chain.wav"},
    {"input_through_a_link", "soft.wav", "in.wav"},
};

std::string expandWork(const std::string& text, const std::string& work) {
    const size_t at = text.find("@work");
    return at == std::string::npos ? text : text.substr(0, at) + work + text.substr(at + 5);
}

class ConvertSameFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        converttest::writeAudioFile(work.file("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1,
                                    converttest::makeSignal(8000, 1, 800, 4));
        original = jovtest::readFile(work.file("in.wav"));
        ASSERT_EQ(mkdir(work.file("sub").c_str(), 0755), 0);
        ASSERT_EQ(link(work.file("in.wav").c_str(), work.file("hard.wav").c_str()), 0);
        ASSERT_EQ(symlink("in.wav", work.file("soft.wav").c_str()), 0);
        ASSERT_EQ(symlink(work.file("in.wav").c_str(), work.file("abs.wav").c_str()), 0);
        ASSERT_EQ(symlink("soft.wav", work.file("chain.wav").c_str()), 0);
        ASSERT_EQ(symlink(work.path().c_str(), work.file("folderlink").c_str()), 0);
        entries = converttest::listDirectory(work.path());
    }

    CommandResult run(const std::string& input, const std::string& output) {
        return converttest::ConvertProcess({input, output, "--rate", "16000"}, 0, false,
                                           work.path())
            .wait();
    }

    jovtest::TempDir work;
    std::string original;
    std::vector<std::string> entries;
};

TEST_F(ConvertSameFileTest, RefusesEverySpellingOfTheInput) {
    for (const SpellingCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string input = expandWork(c.input, work.path());
        const std::string output = expandWork(c.output, work.path());
        const CommandResult result = run(input, output);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_TRUE(converttest::hasMessageLine(
            result.err, "cannot write " + output + ": it is the same file as the input " + input))
            << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(jovtest::readFile(work.file("in.wav")), original);
        EXPECT_EQ(converttest::listDirectory(work.path()), entries);
        EXPECT_EQ(converttest::listDirectory(work.file("sub")), std::vector<std::string>{});
        struct stat status;
        ASSERT_EQ(lstat(work.file("soft.wav").c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode));
    }
}

// The check compares files, not names: a file of the same name in another
// folder, or a link to a file not there yet, is another file.
TEST_F(ConvertSameFileTest, WritesAnotherFileOfTheSameName) {
    ASSERT_EQ(symlink("sub/new.wav", work.file("dangling.wav").c_str()), 0);
    for (const char* output : {"sub/in.wav", "dangling.wav"}) {
        SCOPED_TRACE(output);
        const CommandResult result = run("in.wav", output);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(converttest::readWav(work.file(output)).valid);
        EXPECT_EQ(jovtest::readFile(work.file("in.wav")), original);
    }
}

}  // namespace
