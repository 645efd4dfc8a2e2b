#include "mesh_memory.h"

#include <algorithm>
#include <cstdlib>

#include "page_bytes.h"
#include "slab_pieces.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define MESH_POISON(at, bytes) ASAN_POISON_MEMORY_REGION(at, bytes)
#define MESH_UNPOISON(at, bytes) ASAN_UNPOISON_MEMORY_REGION(at, bytes)
#else
#define MESH_POISON(at, bytes) ((void)(at), (void)(bytes))
#define MESH_UNPOISON(at, bytes) ((void)(at), (void)(bytes))
#endif

namespace {

// Every block is a slot of a size class, a multiple of 16 bytes, that starts with a tag: the
// shard it came from and its class, or 0 for a block of the heap. The block follows the tag.
constexpr size_t kTag = sizeof(uintptr_t);
constexpr size_t kClassStep = 16;
constexpr uint32_t kClasses = uint32_t((MeshMemory::kLargestBlock + kTag + kClassStep - 1) / kClassStep);
constexpr uintptr_t kClassBits = 0xFF;
static_assert(kClasses <= kClassBits + 1);

// A mesh's first chunk is small (a layer of one shape needs a few kilobytes), and each later one
// a quarter of what the mesh holds, up to a megabyte. The small ones are slab pieces: a document
// of many small layers packs them in large pages rather than a heap page or two each.
constexpr size_t kLeastChunk = size_t(4) << 10;
constexpr size_t kMostChunk = size_t(1) << 20;

thread_local MeshMemory* tUsed = nullptr;
thread_local MeshMemory::Giving* tGiving = nullptr;

uint32_t ClassOf(size_t bytes)
{
    return uint32_t((bytes + kTag + kClassStep - 1) / kClassStep - 1);
}

size_t SlotBytes(uint32_t sizeClass)
{
    return (size_t(sizeClass) + 1) * kClassStep;
}

int32_t ThreadNumber()
{
    static std::atomic<int32_t> next { 0 };
    thread_local const int32_t number = next.fetch_add(1, std::memory_order_relaxed);
    return number;
}

} // namespace

struct alignas(kClassBits + 1) MeshMemory::Shard {
    Shard(MeshMemory& memory, int32_t index)
        : owner(memory)
        , index(index)
    {
    }
    // Slab pieces start on their alignment, which the tags need.
    static_assert(kSlabPieceAlign % (kClassBits + 1) == 0);
    static void* operator new(size_t bytes)
    {
        void* piece = TakeSlabPiece(bytes);
        if (!piece)
            throw std::bad_alloc();
        return piece;
    }
    static void operator delete(void* piece, size_t bytes) { GiveSlabPiece(piece, bytes); }

    MeshMemory& owner;
    int32_t index;
    std::mutex lock;
    // The part of the chunk taken from not handed out yet.
    char* next = nullptr;
    char* end = nullptr;
    // Blocks handed out and not given back.
    int64_t live = 0;
    // Slots given back, by class, each holding the next after its tag.
    char* free[kClasses] = {};
};

MeshMemory::MeshMemory()
    : fShards {}
    , fRefs(1)
    , fChunkBytes(0)
{
}

MeshMemory::~MeshMemory()
{
    for (std::atomic<Shard*>& shard : fShards)
        delete shard.load();
    for (const Chunk& chunk : fChunks) {
        MESH_UNPOISON(chunk.bytes, chunk.size);
        if (chunk.piece)
            GiveSlabPiece(chunk.bytes, chunk.size);
        else
            GivePageBlock(chunk.bytes, chunk.size);
    }
}

void MeshMemory::Release()
{
    Unref();
}

void MeshMemory::Unref()
{
    if (fRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void MeshMemory::ReuseIfUnused()
{
    // Only the mesh's own reference: no shard has a block out, and none is taken meanwhile, as
    // the mesh is not being read.
    if (fRefs.load(std::memory_order_acquire) != 1)
        return;
    for (std::atomic<Shard*>& each : fShards) {
        Shard* shard = each.load(std::memory_order_acquire);
        if (!shard)
            continue;
        const std::lock_guard<std::mutex> guard(shard->lock);
        shard->next = shard->end = nullptr;
        std::fill(std::begin(shard->free), std::end(shard->free), nullptr);
    }
    const std::lock_guard<std::mutex> guard(fChunkLock);
    fFreeChunks = fChunks;
    for (const Chunk& chunk : fChunks)
        MESH_POISON(chunk.bytes, chunk.size);
}

int64_t MeshMemory::ChunkBytes() const
{
    const std::lock_guard<std::mutex> guard(fChunkLock);
    return fChunkBytes;
}

MeshMemory::Shard& MeshMemory::ShardOfThisThread()
{
    const int32_t index = ThreadNumber() % kShards;
    std::atomic<Shard*>& slot = fShards[index];
    Shard* shard = slot.load(std::memory_order_acquire);
    if (shard)
        return *shard;
    static_assert(sizeof(Shard) <= kLargestSlabPiece);
    auto* made = new Shard(*this, index);
    if (slot.compare_exchange_strong(shard, made, std::memory_order_acq_rel))
        return *made;
    delete made;
    return *shard;
}

bool MeshMemory::TakeChunk(Shard& shard)
{
    const std::lock_guard<std::mutex> guard(fChunkLock);
    if (!fFreeChunks.empty()) {
        const Chunk chunk = fFreeChunks.back();
        fFreeChunks.pop_back();
        shard.next = chunk.bytes;
        shard.end = chunk.bytes + chunk.size;
        return true;
    }
    const size_t size = std::clamp((size_t(fChunkBytes) / 4 + kLeastChunk - 1) / kLeastChunk * kLeastChunk,
        kLeastChunk, kMostChunk);
    fChunks.reserve(fChunks.size() + 1);
    // The larger chunks are pages of their own, which go back to the system with the mesh.
    const bool piece = size <= kLargestSlabPiece;
    auto* bytes = static_cast<char*>(piece ? TakeSlabPiece(size) : TakePageBlock(size));
    if (!bytes)
        return false;
    MESH_POISON(bytes, size);
    fChunks.push_back(Chunk { bytes, size, piece });
    fChunkBytes += int64_t(size);
    shard.next = bytes;
    shard.end = bytes + size;
    return true;
}

void* MeshMemory::Take(size_t bytes)
{
    const uint32_t sizeClass = ClassOf(bytes);
    const size_t slotBytes = SlotBytes(sizeClass);
    Shard& shard = ShardOfThisThread();
    char* slot = nullptr;
    bool first = false;
    {
        const std::lock_guard<std::mutex> guard(shard.lock);
        if (shard.free[sizeClass]) {
            slot = shard.free[sizeClass];
            MESH_UNPOISON(slot, slotBytes);
            std::memcpy(&shard.free[sizeClass], slot + kTag, sizeof(char*));
        } else {
            // The rest of a chunk too small for the slot is left: it is less than a slot.
            if (size_t(shard.end - shard.next) < slotBytes && !TakeChunk(shard))
                throw std::bad_alloc();
            slot = shard.next;
            shard.next += slotBytes;
            MESH_UNPOISON(slot, slotBytes);
        }
        first = shard.live++ == 0;
    }
    if (first)
        fRefs.fetch_add(1, std::memory_order_relaxed);
    const uintptr_t tag = reinterpret_cast<uintptr_t>(&shard) | sizeClass;
    std::memcpy(slot, &tag, kTag);
    return slot + kTag;
}

void MeshMemory::Give(Shard& shard, uint32_t sizeClass, void* slot)
{
    bool last = false;
    {
        const std::lock_guard<std::mutex> guard(shard.lock);
        auto* at = static_cast<char*>(slot);
        std::memcpy(at + kTag, &shard.free[sizeClass], sizeof(char*));
        shard.free[sizeClass] = at;
        MESH_POISON(at, SlotBytes(sizeClass));
        last = --shard.live == 0;
    }
    if (last)
        Unref();
}

MeshMemory::Use::Use(MeshMemory& memory)
    : fWas(tUsed)
{
    tUsed = &memory;
}

MeshMemory::Use::~Use()
{
    tUsed = fWas;
}

// The slots of one shard gathered: a chain for each class, its last slot to be linked to the
// shard's own chain of the class.
struct MeshMemory::Giving::Gathered {
    int64_t count = 0;
    char* first[kClasses] = {};
    char* last[kClasses] = {};
};

MeshMemory::Giving::Giving(MeshMemory& memory)
    : fMemory(memory)
    , fWas(tGiving)
{
    tGiving = this;
}

MeshMemory::Giving::~Giving()
{
    tGiving = fWas;
    int32_t emptied = 0;
    for (int32_t i = 0; i < kShards; i++) {
        Gathered* gathered = fGathered[i];
        if (!gathered)
            continue;
        Shard& shard = *fMemory.fShards[i].load(std::memory_order_acquire);
        {
            const std::lock_guard<std::mutex> guard(shard.lock);
            for (uint32_t sizeClass = 0; sizeClass < kClasses; sizeClass++) {
                char* last = gathered->last[sizeClass];
                if (!last)
                    continue;
                MESH_UNPOISON(last, SlotBytes(sizeClass));
                std::memcpy(last + kTag, &shard.free[sizeClass], sizeof(char*));
                MESH_POISON(last, SlotBytes(sizeClass));
                shard.free[sizeClass] = gathered->first[sizeClass];
            }
            shard.live -= gathered->count;
            if (shard.live == 0)
                emptied++;
        }
        delete gathered;
    }
    // Each shard emptied held the memory; the last of them may be what keeps it.
    while (emptied-- > 0)
        fMemory.Unref();
}

bool MeshMemory::Giving::Gather(Shard& shard, uint32_t sizeClass, char* slot)
{
    if (&shard.owner != &fMemory)
        return false;
    Gathered*& gathered = fGathered[shard.index];
    if (!gathered) {
        gathered = new (std::nothrow) Gathered;
        if (!gathered)
            return false;
    }
    std::memcpy(slot + kTag, &gathered->first[sizeClass], sizeof(char*));
    if (!gathered->last[sizeClass])
        gathered->last[sizeClass] = slot;
    gathered->first[sizeClass] = slot;
    MESH_POISON(slot, SlotBytes(sizeClass));
    gathered->count++;
    return true;
}

void* MeshMemory::TakeBlock(size_t bytes)
{
    if (tUsed && bytes <= kLargestBlock)
        return tUsed->Take(bytes);
    void* slot = std::malloc(bytes + kTag);
    if (!slot)
        throw std::bad_alloc();
    const uintptr_t tag = 0;
    std::memcpy(slot, &tag, kTag);
    return static_cast<char*>(slot) + kTag;
}

void MeshMemory::GiveBlock(void* block)
{
    if (!block)
        return;
    char* slot = static_cast<char*>(block) - kTag;
    uintptr_t tag;
    std::memcpy(&tag, slot, kTag);
    if (tag == 0) {
        std::free(slot);
        return;
    }
    auto* shard = reinterpret_cast<Shard*>(tag & ~kClassBits);
    if (tGiving && tGiving->Gather(*shard, uint32_t(tag & kClassBits), slot))
        return;
    shard->owner.Give(*shard, uint32_t(tag & kClassBits), slot);
}
