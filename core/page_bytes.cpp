#include "page_bytes.h"

#include <array>
#include <chrono>
#include <mutex>

#include "plat_machine.h"

namespace {

// Pages given back wait this long for a taking of their size, and come to at most this much: a
// walk over a large document takes the same lists' pages again within the action, and pages
// taken fresh cost a fault each and pages given back a call into the system that stops every
// thread of the program touching memory meanwhile.
constexpr int64_t kKeepNanoseconds = 6'000'000'000;
constexpr size_t kMostKeptBytes = kMostKeptPageBytes;
constexpr size_t kMostKeptBlocks = 48;

struct KeptBlock {
    void* block;
    size_t bytes;
    int64_t givenAt;
};

// The blocks kept, oldest first.
struct KeptPages {
    std::mutex lock;
    std::array<KeptBlock, kMostKeptBlocks> blocks;
    size_t count = 0;
    size_t bytes = 0;
};

// Made once and never destroyed: threads may give pages back while the program ends.
KeptPages& Keeper()
{
    static auto* keeper = new KeptPages;
    return *keeper;
}

int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The blocks to give back to the system once the lock is let go.
struct Leaving {
    std::array<KeptBlock, kMostKeptBlocks + 1> blocks;
    size_t count = 0;

    ~Leaving()
    {
        for (size_t i = 0; i < count; i++)
            PlatUnmapMemory(blocks[i].block, blocks[i].bytes);
    }
};

void RemoveAt(KeptPages& kept, size_t at)
{
    kept.bytes -= kept.blocks[at].bytes;
    for (size_t i = at + 1; i < kept.count; i++)
        kept.blocks[i - 1] = kept.blocks[i];
    kept.count--;
}

// Moves out the blocks that waited longer than `longest` nanoseconds (all of them for -1).
void MoveOutOld(KeptPages& kept, int64_t now, int64_t longest, Leaving& leaving)
{
    size_t old = 0;
    while (old < kept.count && now - kept.blocks[old].givenAt > longest)
        leaving.blocks[leaving.count++] = kept.blocks[old++];
    for (size_t i = 0; i < old; i++)
        RemoveAt(kept, 0);
}

} // namespace

void* TakePages(size_t bytes)
{
    Leaving leaving;
    KeptBlock grown {};
    {
        KeptPages& kept = Keeper();
        const std::lock_guard<std::mutex> guard(kept.lock);
        MoveOutOld(kept, Now(), kKeepNanoseconds, leaving);
        for (size_t i = kept.count; i-- > 0;) {
            if (kept.blocks[i].bytes == bytes) {
                void* block = kept.blocks[i].block;
                RemoveAt(kept, i);
                return block;
            }
        }
        // No block of the size: the largest of at least half of it grows to it, its pages kept.
        size_t best = kept.count;
        for (size_t i = 0; i < kept.count; i++) {
            const size_t size = kept.blocks[i].bytes;
            if (size < bytes && size >= bytes / 2 && (best == kept.count || size > kept.blocks[best].bytes))
                best = i;
        }
        if (best < kept.count) {
            grown = kept.blocks[best];
            RemoveAt(kept, best);
        }
    }
    if (grown.block) {
        if (void* block = PlatRemapMemory(grown.block, grown.bytes, bytes))
            return block;
        PlatUnmapMemory(grown.block, grown.bytes);
    }
    return PlatMapMemory(bytes);
}

void GivePages(void* block, size_t bytes)
{
    if (!block)
        return;
    if (bytes > kMostKeptBytes / 2) {
        PlatUnmapMemory(block, bytes);
        return;
    }
    Leaving leaving;
    KeptPages& kept = Keeper();
    const int64_t now = Now();
    const std::lock_guard<std::mutex> guard(kept.lock);
    MoveOutOld(kept, now, kKeepNanoseconds, leaving);
    while (kept.count > 0 && (kept.count == kMostKeptBlocks || kept.bytes + bytes > kMostKeptBytes)) {
        leaving.blocks[leaving.count++] = kept.blocks[0];
        RemoveAt(kept, 0);
    }
    kept.blocks[kept.count++] = KeptBlock { block, bytes, now };
    kept.bytes += bytes;
}

void* ResizePages(void* block, size_t bytes, size_t newBytes)
{
    return PlatRemapMemory(block, bytes, newBytes);
}

void GiveBackKeptPages()
{
    Leaving leaving;
    KeptPages& kept = Keeper();
    const std::lock_guard<std::mutex> guard(kept.lock);
    MoveOutOld(kept, Now(), -1, leaving);
}

void GiveBackPagesKeptLongerThan(int64_t milliseconds)
{
    Leaving leaving;
    KeptPages& kept = Keeper();
    const std::lock_guard<std::mutex> guard(kept.lock);
    MoveOutOld(kept, Now(), std::max<int64_t>(milliseconds, 0) * 1'000'000, leaving);
}

size_t KeptPageBytes()
{
    KeptPages& kept = Keeper();
    const std::lock_guard<std::mutex> guard(kept.lock);
    return kept.bytes;
}
