// The probe counts and refuses what the armed thread allocates, every form,
// and nothing of other threads.
#include "support/probe/alloc_probe.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

using jovtest::AllocProbe;

TEST(AllocProbe, IsInterposed) { EXPECT_TRUE(AllocProbe::interposed()); }

// An alignment of 64 is above what plain operator new promises on the usual platforms, so new and
// delete of this type go to the overloads that take std::align_val_t.
struct alignas(64) OverAligned {
    char bytes[64];
};

// The lambdas in the table capture nothing, so each converts to a plain function pointer and
// calling one allocates nothing by itself.
struct Form {
    const char* name;
    void (*allocateAndFree)();
};

// The empty asm takes the pointer as an input and clobbers memory, so the compiler must assume the
// block is used. Without it an optimizing build may drop a matching malloc and free, or new and
// delete, and the count would be 0.
void opaque(void* p) { asm volatile("" : : "r"(p) : "memory"); }

// Each entry must allocate once and free once, because the parameterized test expects exactly 1
// and 1 for every form.
const Form kForms[] = {
    {"malloc",
     [] {
         void* p = malloc(24);
         opaque(p);
         free(p);
     }},
    {"calloc",
     [] {
         void* p = calloc(3, 8);
         opaque(p);
         free(p);
     }},
    {"realloc",
     [] {
         // With a null pointer realloc acts as malloc, so there is no old block to free.
         void* p = realloc(nullptr, 24);
         opaque(p);
         free(p);
     }},
    {"posix_memalign",
     [] {
         void* p = nullptr;
         if (posix_memalign(&p, 64, 24) == 0) free(p);
     }},
    {"aligned_alloc",
     [] {
         // The size is a multiple of the alignment, as C11 asked of aligned_alloc.
         void* p = aligned_alloc(64, 64);
         opaque(p);
         free(p);
     }},
    {"new",
     [] {
         int* p = new int(1);
         opaque(p);
         delete p;
     }},
    {"new[]",
     [] {
         int* p = new int[3];
         opaque(p);
         delete[] p;
     }},
    {"nothrow new",
     [] {
         int* p = new (std::nothrow) int(1);
         opaque(p);
         delete p;
     }},
    {"nothrow new[]",
     [] {
         int* p = new (std::nothrow) int[3];
         opaque(p);
         delete[] p;
     }},
    {"aligned new",
     [] {
         OverAligned* p = new OverAligned;
         opaque(p);
         delete p;
     }},
    {"aligned new[]",
     [] {
         OverAligned* p = new OverAligned[2];
         opaque(p);
         delete[] p;
     }},
    {"std::string",
     [] {
         // 100 characters don't fit the string's internal buffer, so the text goes to the heap;
         // the destructor frees it when the lambda ends, still under the probe.
         std::string s(100, 'x');
         opaque(&s[0]);
     }},
};

class AllocProbeForms : public ::testing::TestWithParam<Form> {};

TEST_P(AllocProbeForms, CountsOneAllocationAndOneFree) {
    AllocProbe probe;
    GetParam().allocateAndFree();
    // Disarmed before the expectations, since a failing one builds its message on the heap.
    probe.disarm();
    EXPECT_EQ(probe.allocations(), 1u);
    EXPECT_EQ(probe.frees(), 1u);
    EXPECT_EQ(probe.refused(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Forms, AllocProbeForms, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<Form>& c) {
                             // GoogleTest takes no spaces or punctuation in these names. Dropping
                             // them alone would give "new" and "new[]" the same name, so '['
                             // becomes "Array": "nothrow new[]" turns into "nothrownewArray".
                             std::string name;
                             for (const char* p = c.param.name; *p != '\0'; ++p) {
                                 if (isalnum(static_cast<unsigned char>(*p))) {
                                     name += *p;
                                 } else if (*p == '[') {
                                     name += "Array";
                                 }
                             }
                             return name;
                         });

TEST(AllocProbe, ReallocMovingABlockIsOneAllocationAndOneFree) {
    // Allocated before the probe exists, so only the realloc is counted.
    void* p = malloc(16);
    AllocProbe probe;
    p = realloc(p, 1 << 20);
    probe.disarm();
    ASSERT_NE(p, nullptr);
    free(p);
    EXPECT_EQ(probe.allocations(), 1u);
    EXPECT_EQ(probe.frees(), 1u);
}

TEST(AllocProbe, RefusesOnlyTheNthAllocation) {
    AllocProbe probe;
    probe.failNth(2);
    void* first = malloc(8);
    void* second = malloc(8);
    void* third = malloc(8);
    probe.disarm();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    free(first);
    free(third);
    // The refused call counts as an allocation too: three asked for, one of them refused.
    EXPECT_EQ(probe.allocations(), 3u);
    EXPECT_EQ(probe.refused(), 1u);
}

TEST(AllocProbe, RefusesEveryAllocationFromTheNth) {
    AllocProbe probe;
    probe.failFrom(2);
    int* first = new (std::nothrow) int(1);
    int* second = new (std::nothrow) int(2);
    void* third = calloc(1, 8);
    // Taken before the throwing new, because raising std::bad_alloc may itself allocate the
    // exception object and add to the refusals. Up to here the second new and the calloc make 2.
    const size_t refusedBeforeThrow = probe.refused();
    bool threw = false;
    try {
        opaque(new int(3));
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    probe.disarm();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(third, nullptr);
    EXPECT_TRUE(threw);
    EXPECT_EQ(refusedBeforeThrow, 2u);
    delete first;
}

TEST(AllocProbe, OtherThreadsAreNeitherCountedNorRefused) {
    AllocProbe probe;
    probe.failFrom(1);
    void* fromOther = nullptr;
    probe.disarm();  // the thread's own start allocates
    std::thread other([&fromOther] { fromOther = malloc(32); });
    other.join();
    // The refusal set by failFrom(1) outlasts the disarm, so the first malloc after arming again
    // comes back null.
    probe.arm();
    void* mine = malloc(32);
    probe.disarm();
    EXPECT_NE(fromOther, nullptr);
    EXPECT_EQ(mine, nullptr);
    EXPECT_EQ(probe.allocations(), 1u);
    free(fromOther);
}

TEST(AllocProbe, DisarmedThreadIsNotCounted) {
    AllocProbe probe;
    probe.disarm();
    std::vector<int> v(100);
    opaque(v.data());
    EXPECT_EQ(probe.allocations(), 0u);
    EXPECT_EQ(probe.frees(), 0u);
}

}  // namespace
