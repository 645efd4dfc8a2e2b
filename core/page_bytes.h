#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "plat_machine.h"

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
        if (bytes > SIZE_MAX - kPage)
            return false;
        const size_t capacity = (bytes + kPage - 1) / kPage * kPage;
        auto* grown = static_cast<char*>(PlatMapMemory(capacity > 0 ? capacity : kPage));
        if (!grown)
            return false;
        if (fBytes && keep > 0)
            std::memcpy(grown, fBytes, keep < fCapacity ? keep : fCapacity);
        Free();
        fBytes = grown;
        fCapacity = capacity > 0 ? capacity : kPage;
        return true;
    }

    void Free()
    {
        PlatUnmapMemory(fBytes, fCapacity);
        fBytes = nullptr;
        fCapacity = 0;
    }

private:
    static constexpr size_t kPage = 4096;
    char* fBytes = nullptr;
    size_t fCapacity = 0;
};

// A growing array of trivially copyable values in PageBytes, for the large per-frame lists that
// are filled a value at a time and cleared for the next frame (the memory stays for it). Runs
// out as std::vector does: std::bad_alloc.
template <class T> class PageArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    size_t size() const { return fSize; }
    bool empty() const { return fSize == 0; }
    void clear() { fSize = 0; }
    T& operator[](size_t i) { return Data()[i]; }
    const T& operator[](size_t i) const { return Data()[i]; }
    T& back() { return Data()[fSize - 1]; }
    const T& back() const { return Data()[fSize - 1]; }
    T* data() { return Data(); }
    const T* data() const { return Data(); }
    const T* begin() const { return Data(); }
    const T* end() const { return Data() + fSize; }
    // count copies of value, in room for just them when more is needed (a list sized once for
    // a walk, not grown a value at a time).
    void assign(size_t count, const T& value)
    {
        if (count > SIZE_MAX / sizeof(T) || !fBytes.Grow(count * sizeof(T), 0))
            throw std::bad_alloc();
        for (size_t i = 0; i < count; i++)
            std::memcpy(fBytes.Data() + i * sizeof(T), &value, sizeof(T));
        fSize = count;
    }
    void push_back(const T& value)
    {
        if ((fSize + 1) * sizeof(T) > fBytes.Capacity()) {
            const size_t want = std::max<size_t>(fBytes.Capacity() * 2, 64 << 10);
            if (!fBytes.Grow(want, fSize * sizeof(T)))
                throw std::bad_alloc();
        }
        std::memcpy(fBytes.Data() + fSize * sizeof(T), &value, sizeof(T));
        fSize++;
    }

private:
    T* Data() const { return reinterpret_cast<T*>(fBytes.Data()); }

    PageBytes fBytes;
    size_t fSize = 0;
};
