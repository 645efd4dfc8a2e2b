#include "plat_machine.h"

#include <algorithm>
#include <cstdio>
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

void PlatAdviseLargePages(void* block, size_t bytes)
{
    // The size of the system's large pages on the machines the program runs on.
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kLargePage - 1);
    if (!block || end <= start)
        return;
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}
