// Where an exported class's fields must lie, computed from the types its
// documented fields have, by the platform C++ ABI's rule (Itanium, on x86-64
// and 32-bit ARM alike): each field at the first offset after the previous
// one that suits its alignment; the object's size is the end of its last part
// rounded up to the object's alignment. A test compares these with the
// offsets the compiler gave the real fields, so a field added, removed,
// reordered or retyped shows up as a mismatch on every platform.
#ifndef JOV_TESTS_SPEAKER_FIELD_LAYOUT_H
#define JOV_TESTS_SPEAKER_FIELD_LAYOUT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace jovtest {

struct FieldType {
    std::string name;
    size_t size;
    size_t align;
};

// A field whose documented type is T.
template <typename T>
FieldType fieldOfType(const char* name) {
    return {name, sizeof(T), alignof(T)};
}

struct FieldOffset {
    std::string name;
    size_t offset;
};

inline size_t alignUp(size_t n, size_t alignment) {
    return (n + alignment - 1) / alignment * alignment;
}

struct ExpectedLayout {
    std::vector<FieldOffset> fields;
    size_t end = 0;       // just past the last field
    size_t maxAlign = 1;  // the largest alignment among the fields
};

// The fields laid out one after another from `start`.
inline ExpectedLayout layOut(size_t start, const std::vector<FieldType>& types) {
    ExpectedLayout layout;
    size_t at = start;
    for (const FieldType& t : types) {
        at = alignUp(at, t.align);
        layout.fields.push_back({t.name, at});
        at += t.size;
        layout.maxAlign = std::max(layout.maxAlign, t.align);
    }
    layout.end = at;
    return layout;
}

// Offset of `field` inside `object`.
template <typename Object, typename Field>
size_t offsetIn(const Object& object, const Field& field) {
    return static_cast<size_t>(reinterpret_cast<const char*>(&field) -
                               reinterpret_cast<const char*>(&object));
}

inline void expectFieldsAt(const ExpectedLayout& expected, const std::vector<FieldOffset>& actual) {
    ASSERT_EQ(actual.size(), expected.fields.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].name, expected.fields[i].name);
        EXPECT_EQ(actual[i].offset, expected.fields[i].offset) << actual[i].name;
    }
}

}  // namespace jovtest

#endif  // JOV_TESTS_SPEAKER_FIELD_LAYOUT_H
