#include "plat_machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <sys/mman.h>
#include <thread>

int32_t PlatUsableProcessors()
{
    int32_t count = int32_t(std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int32_t allowed = CPU_COUNT(&set);
        count = count > 0 ? std::min(count, allowed) : allowed;
    }
    return std::max(count, 1);
}

int64_t PlatAvailableMemory()
{
    FILE* file = std::fopen("/proc/meminfo", "r");
    if (!file)
        return -1;
    int64_t bytes = -1;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        long long kilobytes = 0;
        if (std::sscanf(line, "MemAvailable: %lld kB", &kilobytes) == 1) {
            bytes = int64_t(kilobytes) * 1024;
            break;
        }
    }
    std::fclose(file);
    return bytes;
}

void* PlatMapMemory(size_t bytes)
{
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void PlatUnmapMemory(void* block, size_t bytes)
{
    if (block)
        munmap(block, bytes);
}

void* PlatRemapMemory(void* block, size_t bytes, size_t newBytes)
{
    void* moved = mremap(block, bytes, newBytes, MREMAP_MAYMOVE);
    return moved == MAP_FAILED ? nullptr : moved;
}

void* PlatMapLargePages(size_t bytes)
{
    // Mapped a large page longer, to cut the start and the end to large pages.
    if (bytes == 0 || bytes % kPlatLargePage != 0 || bytes > SIZE_MAX - kPlatLargePage)
        return nullptr;
    const size_t mapped = bytes + kPlatLargePage;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    char* const begin = static_cast<char*>(raw);
    char* const start = begin + (kPlatLargePage - reinterpret_cast<uintptr_t>(begin) % kPlatLargePage) % kPlatLargePage;
    if (start > begin)
        munmap(begin, size_t(start - begin));
    char* const end = start + bytes;
    if (begin + mapped > end)
        munmap(end, size_t(begin + mapped - end));
    madvise(start, bytes, MADV_HUGEPAGE);
    return start;
}

void* PlatAllocatePixels(size_t bytes)
{
    constexpr size_t kLargePage = kPlatLargePage;
    // The widest vector loads the movie and image libraries make need their rows this aligned.
    constexpr size_t kVectorAlign = 64;
    void* block = nullptr;
    if (bytes < kLargePage)
        return posix_memalign(&block, kVectorAlign, bytes == 0 ? 1 : bytes) == 0 ? block : nullptr;
    // The last large page is whole where that costs at most a third more (a 1080p frame or
    // picture); otherwise its used part stays on small pages.
    const size_t rounded = (bytes + kLargePage - 1) & ~(kLargePage - 1);
    const size_t size = (rounded - bytes) * 3 <= bytes ? rounded : bytes;
    if (posix_memalign(&block, kLargePage, size) != 0)
        return nullptr;
    madvise(block, size & ~(kLargePage - 1), MADV_HUGEPAGE);
    return block;
}
