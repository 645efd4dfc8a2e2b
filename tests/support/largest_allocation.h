#pragma once

// The largest single heap block asked for while one of these lives, new and malloc alike, seen
// through the sanitiser's allocation hooks: a test of a reader that must refuse a file before it
// makes a buffer of the size the file claims fails on that buffer, whatever the reader's outcome.
// Watching() is false in a build without a sanitiser, which has no such hooks.

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitisers' public interface; GCC installs no header of it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*mallocHook)(const volatile void*, size_t), void (*freeHook)(const volatile void*));
#define CELVANE_ALLOCATION_HOOKS 1
#endif

class LargestAllocation {
public:
    LargestAllocation()
    {
        Largest() = 0;
        Active() = Installed();
    }
    ~LargestAllocation() { Active() = false; }
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    bool Watching() const { return Active(); }
    size_t Bytes() const { return Largest(); }

private:
    static std::atomic<size_t>& Largest()
    {
        static std::atomic<size_t> largest { 0 };
        return largest;
    }
    static std::atomic<bool>& Active()
    {
        static std::atomic<bool> active { false };
        return active;
    }
    static void Seen(const volatile void*, size_t size)
    {
        if (!Active().load(std::memory_order_relaxed))
            return;
        size_t known = Largest().load(std::memory_order_relaxed);
        while (size > known && !Largest().compare_exchange_weak(known, size)) { }
    }
    static void Freed(const volatile void*) { }
    // The sanitiser takes a few hooks for the whole process and never lets one go: installed once.
    // It takes none without both.
    static bool Installed()
    {
#ifdef CELVANE_ALLOCATION_HOOKS
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(Seen, Freed) != 0;
        return installed;
#else
        return false;
#endif
    }
};
