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

// The replacements below allocate with malloc (aligned_alloc for the aligned forms) and free with
// free; the compiler cannot see that operator new and operator delete are this pair and warns
// about a mismatch. Every form is replaced, the nothrow and aligned ones too: one left to the
// library (or the sanitiser) would hand out memory that this free then takes back.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace heap_count {

inline void* Allocate(std::size_t size) noexcept
{
#if defined(__SANITIZE_ADDRESS__)
    Note();
#endif
    return std::malloc(size ? size : 1);
}

// aligned_alloc is neither malloc nor counted by it: noted in every build.
inline void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept
{
    Note();
    const std::size_t align = static_cast<std::size_t>(alignment);
    const std::size_t rounded = ((size ? size : 1) + align - 1) / align * align;
    return std::aligned_alloc(align, rounded);
}

} // namespace heap_count

void* operator new(std::size_t size)
{
    if (void* p = heap_count::Allocate(size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return heap_count::Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return heap_count::Allocate(size);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* p = heap_count::AllocateAligned(size, alignment))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return heap_count::AllocateAligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return heap_count::AllocateAligned(size, alignment);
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
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
