#pragma once

#include <cstddef>
#include <cstring>
#include <utility>

#include "plat_machine.h"

// Bytes in pages of their own, for the large buffers a document fills and lets go of again and
// again (undo writing and reading): taken from the system and given back to it whole when they
// go, so that they never raise the C library's threshold for keeping freed memory in its heaps
// nor stay in the heap of the thread that last used them.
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
