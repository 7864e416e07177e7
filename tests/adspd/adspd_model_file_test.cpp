// Model files: sent whole, straight from a read-only mapping, as one message.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include "adspd/adspd_internal.h"
#include "adspd/adspd_mapped_file.h"
#include "adspd/adspd_test_support.h"

namespace jovtest {
namespace {

// Bytes that differ from one position to the next.
std::string modelBytes(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return data;
}

class AdspdModelFileTest : public AdspdTest {
protected:
    std::string model(const std::string& name, size_t size) {
        const std::string path = mDir.file(name);
        writeFile(path, modelBytes(size));
        return path;
    }
    // Once the marker has arrived, nothing else was sent before it.
    void expectOnlyMarkerSent() {
        EXPECT_EQ(0, jov::adspd_send_msg(0x7777, 0, nullptr));
        EXPECT_EQ(hex(bytes({0x77, 0x77, 0, 0})), hex(sentBytes(4)));
    }
};

TEST_F(AdspdModelFileTest, ASmallModelIsSentAsItsOwnPayload) {
    connectClient();
    EXPECT_EQ(0, adspd_load_acoustic_model(model("acoustic.bin", 3).c_str()));
    EXPECT_EQ(hex(bytes({1, 0, 0, 3}) + modelBytes(3)), hex(sentBytes(7)));
}

TEST_F(AdspdModelFileTest, AModelOf65535BytesGoesAsOneMessage) {
    connectClient();
    EXPECT_EQ(0, adspd_load_language_model(model("language.bin", 65535).c_str()));
    ASSERT_TRUE(mFake->waitForMessages(1));
    const std::vector<jovfake::AdspdMessage> messages = mFake->messages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(0x101, messages[0].command);
    EXPECT_TRUE(messages[0].payload == modelBytes(65535)) << "the file's bytes, unchanged";
    EXPECT_EQ(65539u, mFake->received().size());
    EXPECT_EQ(0u, mFake->incompleteBytes());
}

TEST_F(AdspdModelFileTest, FilesThatCannotBeSent) {
    connectClient();
    const std::string tooBig = model("big.bin", 65536);
    const std::string empty = model("empty.bin", 0);
    EXPECT_EQ(-EFBIG, adspd_load_acoustic_model(tooBig.c_str()));
    EXPECT_EQ(-EFBIG, adspd_load_language_model(tooBig.c_str()));
    EXPECT_EQ(-ENOENT, adspd_load_acoustic_model(mDir.file("missing.bin").c_str()));
    // An empty file can't be mapped.
    EXPECT_EQ(-EINVAL, adspd_load_acoustic_model(empty.c_str()));
    EXPECT_EQ(-ENOTDIR, adspd_load_acoustic_model((empty + "/x").c_str()));
    // A directory has a size but no pages to map.
    EXPECT_EQ(-ENODEV, adspd_load_language_model(mDir.path().c_str()));
    EXPECT_EQ(-EINVAL, adspd_load_acoustic_model(nullptr));
    expectOnlyMarkerSent();
}

TEST_F(AdspdModelFileTest, AFileThatCannotBeOpenedGivesTheOpenError) {
    // A socket has a status but can't be opened.
    connectClient();
    EXPECT_EQ(-ENXIO, adspd_load_acoustic_model(mSocketPath.c_str()));
    expectOnlyMarkerSent();
}

TEST_F(AdspdModelFileTest, TheMemberIsTestedBeforeTheFile) {
    adspd_callbacks table = kRecordingCallbacks;
    table.load_acoustic_model_cb = nullptr;
    table.load_language_model_cb = nullptr;
    connectClient(&table);
    const std::string path = model("acoustic.bin", 3);
    EXPECT_EQ(-22, adspd_load_acoustic_model(path.c_str()));
    EXPECT_EQ(-22, adspd_load_language_model(mDir.file("missing.bin").c_str()));
    expectOnlyMarkerSent();
}

TEST_F(AdspdModelFileTest, TheMappedModelFileIsClosedOnExec) {
    // A helper program the audio process starts must not inherit it.
    jov::MappedFile file;
    ASSERT_EQ(0, file.open(model("acoustic.bin", 100).c_str()));
    ASSERT_EQ(100u, file.size());
    const int flags = fcntl(file.fd(), F_GETFD);
    ASSERT_GE(flags, 0);
    EXPECT_NE(0, flags & FD_CLOEXEC);
}

TEST_F(AdspdModelFileTest, AModelLoadFailsWithMinus5WhenTheDaemonStopsReading) {
    connectClient();
    mFake->stopReading();
    EXPECT_EQ(-5, adspd_load_acoustic_model(model("acoustic.bin", 100).c_str()));
}

}  // namespace
}  // namespace jovtest
