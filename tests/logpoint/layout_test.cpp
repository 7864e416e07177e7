// The exported class's shape: callers built elsewhere allocate LogPoint and
// read LogPoint::Buffer by the documented layout, so each holds exactly its
// documented fields, in order. The expected offsets are laid out here from the
// fields' types, by the platform ABI's rules, after the virtual table pointer.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "jov_log_point.h"
#include "logpoint/log_point_inspector.h"

namespace jovtest {
namespace {

struct Field {
    const char* name;
    size_t size;
    size_t alignment;
};

template <class T>
constexpr Field field(const char* name) {
    return {name, sizeof(T), alignof(T)};
}

size_t alignUp(size_t offset, size_t alignment) {
    return (offset + alignment - 1) / alignment * alignment;
}

// Offsets of `fields` laid out one after the other from `start`, and the
// size of the whole, padded to its strictest alignment.
struct Layout {
    std::vector<size_t> offsets;
    size_t size;
};

Layout layOut(const std::vector<Field>& fields, size_t start, size_t alignment) {
    Layout layout{{}, start};
    for (const Field& f : fields) {
        const size_t at = alignUp(layout.size, f.alignment);
        layout.offsets.push_back(at);
        layout.size = at + f.size;
        alignment = std::max(alignment, f.alignment);
    }
    layout.size = alignUp(layout.size, alignment);
    return layout;
}

TEST(LogPointLayout, LogPointHoldsExactlyItsDocumentedFieldsInOrder) {
    const std::vector<Field> documented = {
        {"filename", 255, 1},
        field<void*>("buffers"),
        field<bool>("running"),
        field<uint32_t>("sampleRate"),
        field<uint32_t>("channels"),
        field<pthread_t>("writerThread"),
        field<pthread_mutex_t>("queueLock"),
        field<pthread_cond_t>("queueCond"),
    };
    // The one virtual function puts the virtual table pointer first.
    const Layout expected = layOut(documented, sizeof(void*), alignof(void*));

    LogPoint logger;
    const LogPointInspector::FieldOffsets o = LogPointInspector::fieldOffsets(logger);
    const size_t actual[] = {o.filename, o.buffers,      o.running,   o.sampleRate,
                             o.channels, o.writerThread, o.queueLock, o.queueCond};
    ASSERT_EQ(sizeof(actual) / sizeof(actual[0]), documented.size());
    for (size_t i = 0; i < documented.size(); ++i) {
        EXPECT_EQ(actual[i], expected.offsets[i]) << documented[i].name;
    }
    EXPECT_EQ(sizeof(LogPoint), expected.size);
#if defined(__x86_64__)
    EXPECT_EQ(sizeof(LogPoint), 384u);
#elif defined(__arm__)
    EXPECT_EQ(sizeof(LogPoint), 352u);
#endif
}

TEST(LogPointLayout, BufferIsTheBytesPointerAndTheLength) {
    const std::vector<Field> documented = {field<uint8_t*>("data"), field<uint32_t>("length")};
    const Layout expected = layOut(documented, 0, 1);
    EXPECT_EQ(offsetof(LogPoint::Buffer, data), expected.offsets[0]);
    EXPECT_EQ(offsetof(LogPoint::Buffer, length), expected.offsets[1]);
    EXPECT_EQ(sizeof(LogPoint::Buffer), expected.size);
}

}  // namespace
}  // namespace jovtest
