// The counting allocator: every form of operator new is counted, and memory
// from each comes back through its matching delete (aligned memory keeps its
// alignment).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>

#include "platform/base/alloc_counter.h"

namespace {

// Runs a table of allocate and free pairs through one loop that reads the heap counter around each
// allocation. Every row hands its memory over as void*, and its give function restores the type or
// alignment used to allocate, so that the delete form matches the new form. Wide is aligned beyond
// the usual default for operator new, which sends its rows to the std::align_val_t overloads.
struct alignas(64) Wide {
    char bytes[64];
};

TEST(AllocCounter, EveryFormOfNewIsCountedAndGivenBack) {
    struct Case {
        const char* form;
        std::function<void*()> make;
        std::function<void(void*)> give;
        std::size_t alignment;
    };
    // Built before the first counter reading, so any storage the std::function objects need stays
    // out of the differences.
    const Case cases[] = {
        {"plain", [] { return static_cast<void*>(new int(1)); }, [](void* p) { delete static_cast<int*>(p); }, alignof(int)},
        {"array", [] { return static_cast<void*>(new int[8]); }, [](void* p) { delete[] static_cast<int*>(p); }, alignof(int)},
        {"nothrow", [] { return static_cast<void*>(new (std::nothrow) int(2)); },
         [](void* p) { delete static_cast<int*>(p); }, alignof(int)},
        {"nothrow array", [] { return static_cast<void*>(new (std::nothrow) int[8]); },
         [](void* p) { delete[] static_cast<int*>(p); }, alignof(int)},
        {"aligned", [] { return static_cast<void*>(new Wide); }, [](void* p) { delete static_cast<Wide*>(p); }, 64},
        {"aligned array", [] { return static_cast<void*>(new Wide[3]); }, [](void* p) { delete[] static_cast<Wide*>(p); }, 64},
        {"aligned nothrow", [] { return static_cast<void*>(new (std::nothrow) Wide); },
         [](void* p) { delete static_cast<Wide*>(p); }, 64},
        {"aligned odd size", [] { return ::operator new(10, std::align_val_t{256}); },
         [](void* p) { ::operator delete(p, std::align_val_t{256}); }, 256},
    };
    for (const Case& c : cases) {
        long long before = platform::HeapAllocationCount();
        void* p = c.make();
        // An array is one allocation whatever its length: new Wide[3] adds 1, not 3.
        EXPECT_EQ(platform::HeapAllocationCount(), before + 1) << c.form;
        ASSERT_NE(p, nullptr) << c.form;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % c.alignment, 0u) << c.form;
        c.give(p);
    }
}

}  // namespace
