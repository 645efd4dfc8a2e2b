// The benchmarks' heap counter replaces the program's allocation functions: every form of them,
// so that no memory one form hands out is taken back by another's free (the sanitiser judges a
// mismatch), and every allocation is counted once.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <new>

#include "heap_count.h"

namespace {

struct alignas(64) Wide {
    unsigned char bytes[64];
};

} // namespace

TEST(HeapCount, EveryFormOfNewIsCountedAndGoesBackThroughItsDelete)
{
    const std::align_val_t wide { 64 };
    heap_count::gAllocations = 0;
    heap_count::gCounting = true;
    void* plain = ::operator new(24);
    void* nothrow = ::operator new(24, std::nothrow);
    void* nothrowArray = ::operator new[](24, std::nothrow);
    void* aligned = ::operator new(100, wide);
    void* alignedArray = ::operator new[](100, wide);
    void* alignedNothrow = ::operator new(100, wide, std::nothrow);
    Wide* object = new Wide;
    heap_count::gCounting = false;
    EXPECT_EQ(heap_count::gAllocations.load(), 7);
    for (void* p : { aligned, alignedArray, alignedNothrow, static_cast<void*>(object) })
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
    ::operator delete(plain);
    ::operator delete(nothrow, std::nothrow);
    ::operator delete[](nothrowArray);
    ::operator delete(aligned, wide);
    ::operator delete[](alignedArray, std::size_t(100), wide);
    ::operator delete(alignedNothrow, wide, std::nothrow);
    delete object;
}
