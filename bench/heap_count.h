#pragma once

// Counts the heap allocations (new and malloc alike) made while counting is on. Included by one
// source file of a benchmark executable: it replaces the global allocation functions of the
// whole program. The rasteriser, the graphics context's tables and the image codecs allocate with
// malloc and its kin, which are counted too outside the sanitiser builds, whose own allocator
// stands there.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace heap_count {

inline std::atomic<bool> gCounting { false };
inline std::atomic<int64_t> gAllocations { 0 };

inline void Note()
{
    if (gCounting.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
}

} // namespace heap_count

// The replacement pair below allocates with malloc and frees with free; the compiler cannot see
// that operator new and operator delete are this pair and warns about a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    heap_count::Note();
#endif
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);

void* malloc(std::size_t size)
{
    heap_count::Note();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    heap_count::Note();
    return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size)
{
    heap_count::Note();
    return __libc_realloc(p, size);
}
}
#endif

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    operator delete(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    operator delete(p);
}
