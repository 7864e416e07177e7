// AudioFifo's layout is part of its exported interface: callers built
// elsewhere allocate and embed the object by its documented fields. These
// tests pin the fields' order, offsets and sizes and the object's size.
#include <gtest/gtest.h>
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>
#include <time.h>
#include <utils/Vector.h>

#include <string>
#include <vector>

#include "fifo/fifo_test_support.h"
#include "jov_audio_fifo.h"
#include "jov_rate_convert.h"

namespace {

using Queue = android::Vector<android::Vector<short>*>;

// Room for the queue with its size and alignment, so that the struct below is
// standard-layout and offsetof applies.
struct alignas(alignof(Queue)) QueueSlot {
    unsigned char bytes[sizeof(Queue)];
};

// The documented fields, in their order, with their types.
struct DocumentedFifo {
    uint32_t inputRate;
    uint32_t inputChannels;
    uint32_t outputRate;
    uint32_t outputChannels;
    uint32_t scratchCapacity;
    uint32_t highWaterMark;
    int16_t* srcBuffer;
    int16_t* scratchBuffer;
    rate_convert_state srcState;
    rate_convert_config srcConfig;
    rate_convert_io srcIo;
    struct timespec waitAbortTime;
    pthread_mutex_t lock;
    pthread_cond_t spaceCond;
    pthread_cond_t dataCond;
    QueueSlot chunks;
};

#define JOV_DOCUMENTED(field)                                                  \
    AudioFifoTestPeer::Field {                                                 \
#field, offsetof(DocumentedFifo, field), sizeof(DocumentedFifo::field) \
    }

std::vector<AudioFifoTestPeer::Field> documentedFields() {
    return {JOV_DOCUMENTED(inputRate),
            JOV_DOCUMENTED(inputChannels),
            JOV_DOCUMENTED(outputRate),
            JOV_DOCUMENTED(outputChannels),
            JOV_DOCUMENTED(scratchCapacity),
            JOV_DOCUMENTED(highWaterMark),
            JOV_DOCUMENTED(srcBuffer),
            JOV_DOCUMENTED(scratchBuffer),
            JOV_DOCUMENTED(srcState),
            JOV_DOCUMENTED(srcConfig),
            JOV_DOCUMENTED(srcIo),
            JOV_DOCUMENTED(waitAbortTime),
            JOV_DOCUMENTED(lock),
            JOV_DOCUMENTED(spaceCond),
            JOV_DOCUMENTED(dataCond),
            JOV_DOCUMENTED(chunks)};
}

#undef JOV_DOCUMENTED

TEST(AudioFifoLayout, FieldsAreTheDocumentedOnesInOrder) {
    AudioFifo fifo;
    const std::vector<AudioFifoTestPeer::Field> actual = AudioFifoTestPeer::fields(fifo);
    const std::vector<AudioFifoTestPeer::Field> documented = documentedFields();
    ASSERT_EQ(actual.size(), documented.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(std::string(actual[i].name), documented[i].name);
        EXPECT_EQ(actual[i].offset, documented[i].offset) << documented[i].name;
        EXPECT_EQ(actual[i].size, documented[i].size) << documented[i].name;
    }
    // An added field grows the object or moves a documented one. (On armhf a
    // field of up to 4 bytes after the queue would fit its tail padding; the
    // x86-64 layout has none.)
    EXPECT_EQ(sizeof(AudioFifo), sizeof(DocumentedFifo));
    EXPECT_EQ(alignof(AudioFifo), alignof(DocumentedFifo));
}

// The layout as a caller on each platform sees it, with glibc's thread types.
// The documented struct above follows any change of the embedded types; these
// numbers don't, so a change to the converter's records shows here too.
struct Placed {
    size_t offset[16];  // of each field, in order
    size_t size;
};

#if defined(__x86_64__) && defined(__GLIBC__)
#define JOV_HAVE_PLATFORM_LAYOUT 1
constexpr Placed kPlatform = {{0, 4, 8, 12, 16, 20, 24, 32, 40, 208, 232, 272, 288, 328, 376, 424},
                              464};
#elif defined(__arm__) && defined(__GLIBC__)
#define JOV_HAVE_PLATFORM_LAYOUT 1
constexpr Placed kPlatform = {{0, 4, 8, 12, 16, 20, 24, 28, 32, 140, 160, 184, 192, 216, 264, 312},
                              336};
#endif

TEST(AudioFifoLayout, OffsetsAndSizeOnThePlatform) {
#if defined(JOV_HAVE_PLATFORM_LAYOUT)
    AudioFifo fifo;
    const std::vector<AudioFifoTestPeer::Field> actual = AudioFifoTestPeer::fields(fifo);
    ASSERT_EQ(actual.size(), 16u);
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].offset, kPlatform.offset[i]) << actual[i].name;
    }
    EXPECT_EQ(sizeof(AudioFifo), kPlatform.size);
#else
    GTEST_SKIP() << "no recorded layout for this platform";
#endif
}

}  // namespace
