#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "plat_machine.h"

// The system's pages, which every page-backed block is a whole number of.
constexpr size_t kPageSize = 4096;

// The whole pages that hold that many bytes; SIZE_MAX, which no mapping gets, when none can.
inline size_t PageRounded(size_t bytes)
{
    return bytes > SIZE_MAX - (kPageSize - 1) ? SIZE_MAX : (bytes + kPageSize - 1) / kPageSize * kPageSize;
}

// The most the pages kept for a next taking come to: an undo writing of a large document lets go
// of several branches of megabytes each, which the next writing takes again.
constexpr size_t kMostKeptPageBytes = size_t(128) << 20;

// Pages of their own for `bytes` (a whole number of pages), from those lately given back where
// one of that size waits, else grown from the largest waiting of at least half that size (an
// undo level let go of is cut to what it held, and the next level's writing starts larger),
// else from the system; null when there is no memory. Not zeroed.
void* TakePages(size_t bytes);
// Pages of TakePages back, with their size: kept a short while for the next taking of that size
// (a walk over a large document lists the same megabytes again and again), within a bound,
// else given back to the system. Null is nothing.
void GivePages(void* block, size_t bytes);
// Pages of TakePages resized to `newBytes` (whole pages both), the bytes both sizes hold kept
// without a copy, wherever the block then starts; null, the block as it was, when there is no
// room.
void* ResizePages(void* block, size_t bytes, size_t newBytes);
// Gives every page kept for a next taking back to the system (a document closed, say).
void GiveBackKeptPages();
// Gives back to the system the pages that have waited longer than `milliseconds` for a next
// taking: a program that is never quiet long (a timer's ticks) still lets go of them.
void GiveBackPagesKeptLongerThan(int64_t milliseconds);
// The bytes of the pages kept for a next taking.
size_t KeptPageBytes();

// Bytes in pages of their own, for the large buffers a document fills and lets go of again and
// again (undo writing and reading): taken from the system and given back to it whole when they
// go, so that they never raise the C library's threshold for keeping freed memory in its heaps
// nor stay in the heap of the thread that last used them. Moving one leaves the source empty.
class PageBytes {
public:
    PageBytes() = default;
    ~PageBytes() { Free(); }
    PageBytes(const PageBytes&) = delete;
    PageBytes& operator=(const PageBytes&) = delete;
    PageBytes(PageBytes&& other) noexcept
        : fBytes(std::exchange(other.fBytes, nullptr))
        , fCapacity(std::exchange(other.fCapacity, 0))
    {
    }
    PageBytes& operator=(PageBytes&& other) noexcept
    {
        if (this != &other) {
            Free();
            fBytes = std::exchange(other.fBytes, nullptr);
            fCapacity = std::exchange(other.fCapacity, 0);
        }
        return *this;
    }

    char* Data() const { return fBytes; }
    // The bytes held, whole pages.
    size_t Capacity() const { return fCapacity; }

    // Room for at least `bytes`, the first `keep` bytes kept; false, the memory as it was, when
    // the system has none.
    bool Grow(size_t bytes, size_t keep)
    {
        if (bytes <= fCapacity && fBytes)
            return true;
        // A size no page count can hold would wrap round to a small one.
        const size_t capacity = PageRounded(bytes > 0 ? bytes : 1);
        if (capacity == SIZE_MAX)
            return false;
        // Held pages move to the larger block as they are, neither copied nor touched again.
        if (fBytes && keep > 0) {
            auto* moved = static_cast<char*>(ResizePages(fBytes, fCapacity, capacity));
            if (!moved)
                return false;
            fBytes = moved;
            fCapacity = capacity;
            return true;
        }
        auto* grown = static_cast<char*>(TakePages(capacity));
        if (!grown)
            return false;
        Free();
        fBytes = grown;
        fCapacity = capacity;
        return true;
    }

    // Gives back the pages past those that hold the first `bytes`, which then are all the room
    // there is; none held, nothing, when `bytes` is 0.
    void Trim(size_t bytes)
    {
        if (bytes == 0) {
            Free();
            return;
        }
        const size_t kept = PageRounded(bytes);
        if (!fBytes || kept >= fCapacity)
            return;
        auto* trimmed = static_cast<char*>(ResizePages(fBytes, fCapacity, kept));
        if (!trimmed)
            return;
        fBytes = trimmed;
        fCapacity = kept;
    }

    void Free()
    {
        GivePages(fBytes, fCapacity);
        fBytes = nullptr;
        fCapacity = 0;
    }

private:
    char* fBytes = nullptr;
    size_t fCapacity = 0;
};

// The size from which a block a document drops again and again is pages of its own: freeing a
// block this large to the C library would raise its threshold for keeping freed memory.
constexpr size_t kPageBlockBytes = size_t(64) << 10;

// A block of that many bytes: pages of its own, given back to the system when given back, from
// kPageBlockBytes on; from the heap below that. Aligned as operator new aligns; null when there
// is no memory.
inline void* TakePageBlock(size_t bytes)
{
    if (bytes < kPageBlockBytes)
        return std::malloc(bytes > 0 ? bytes : 1);
    const size_t pages = PageRounded(bytes);
    return pages == SIZE_MAX ? nullptr : TakePages(pages);
}

// A block of TakePageBlock back, with the size it was taken with; null is nothing.
inline void GivePageBlock(void* block, size_t bytes) noexcept
{
    if (!block)
        return;
    if (bytes < kPageBlockBytes)
        std::free(block);
    else
        GivePages(block, PageRounded(bytes));
}

// An allocator for the containers whose large blocks a document fills and drops again and again
// (row lists of every point, per-frame plans and recordings): a block of kPageBlock bytes or more
// comes from pages of its own and goes back to the system when freed, so that freeing it never
// raises the C library's threshold for keeping freed memory; smaller ones come from the heap as
// usual. Stateless, so containers using it move and swap as with the default allocator.
template <class T> struct PageAllocator {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    using value_type = T;
    static constexpr size_t kPageBlock = kPageBlockBytes;

    PageAllocator() = default;
    template <class U> PageAllocator(const PageAllocator<U>&) noexcept {}

    T* allocate(size_t count)
    {
        void* block = count <= SIZE_MAX / sizeof(T) ? TakePageBlock(count * sizeof(T)) : nullptr;
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t count) noexcept { GivePageBlock(block, count * sizeof(T)); }
    template <class U> bool operator==(const PageAllocator<U>&) const noexcept { return true; }
};

// A growing array whose large storage lives in pages (PageAllocator), for the big per-frame lists
// that are filled a value at a time and cleared for the next frame (the memory stays for it).
template <class T> using PageArray = std::vector<T, PageAllocator<T>>;

// Whether an array filled again at every frame holds room this frame did not need: page-backed
// room of which less than a quarter is used, which a larger document, since closed, grew it to.
// Not half: growing doubles the room, so a frame a little larger than the last and then one a
// little smaller would give the room back and take fresh pages every other frame.
template <class T> bool HoldsUnusedRoom(const PageArray<T>& array)
{
    return array.capacity() * sizeof(T) >= PageAllocator<T>::kPageBlock && array.size() < array.capacity() / 4;
}

// Empties such an array for the next frame, keeping its room only where this frame used it.
template <class T> void ClearForNextFrame(PageArray<T>& array)
{
    if (HoldsUnusedRoom(array))
        PageArray<T>().swap(array);
    else
        array.clear();
}

// Keeps what such an array holds, in no more room than that where this frame used less than a
// quarter of it.
template <class T> void FitToUse(PageArray<T>& array)
{
    if (HoldsUnusedRoom(array))
        array.shrink_to_fit();
}
