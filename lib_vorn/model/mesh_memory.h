#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// The memory of one mesh's objects: its points, curves and shapes, the curves' and shapes'
// arrays and the curves' curvature channels. A large layer is hundreds of thousands of small
// blocks, all let go and made again at every undo, often on several threads at once: taken from
// the C library, their pages would go back and come again as its heaps shrink and grow (a page
// fault each on its first use), or be kept by heaps of threads that never need them again. Here
// they stay in the mesh's own chunks from one reading to the next, whichever thread reads what,
// and go back to the system with the mesh.
//
// Blocks are taken while a Use of the memory lives on the thread (a mesh's record being read),
// from the heap otherwise; either kind is given back through FreeMeshBlock, which knows where
// it came from, on any thread. A block may outlive its mesh (an object moved to another mesh):
// the memory stays until its last block is given back.
class MeshMemory {
    struct Shard;

public:
    MeshMemory();
    MeshMemory(const MeshMemory&) = delete;
    MeshMemory& operator=(const MeshMemory&) = delete;

    // The mesh lets go: the memory goes once no block of it is out.
    void Release();
    // When no block is out, every chunk is made ready for the next reading as it was when first
    // taken, whichever thread comes to it; otherwise the blocks given back wait for blocks of
    // their size. The chunks stay.
    void ReuseIfUnused();
    // The bytes of the chunks held.
    int64_t ChunkBytes() const;

    // While one lives on a thread, the mesh blocks taken there come from the memory.
    class Use {
    public:
        explicit Use(MeshMemory& memory);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        MeshMemory* fWas;
    };

    // While one lives on a thread, the blocks of the memory given back there are gathered and go
    // to their shards together when it ends, each shard locked once rather than once per block:
    // a large mesh emptied gives back hundreds of thousands. Blocks of other memories go back at
    // once. Not to be moved to another thread.
    class Giving {
    public:
        explicit Giving(MeshMemory& memory);
        ~Giving();
        Giving(const Giving&) = delete;
        Giving& operator=(const Giving&) = delete;

    private:
        friend class MeshMemory;
        struct Gathered;
        // Keeps the slot of that shard's class for the end; false when it cannot (another
        // memory's, or no memory for the gathering).
        bool Gather(Shard& shard, uint32_t sizeClass, char* slot);

        MeshMemory& fMemory;
        Giving* fWas;
        Gathered* fGathered[16] = {};
    };

    // A block of that many bytes, aligned for any of the mesh's objects: from the memory in use
    // on this thread, or from the heap. Throws std::bad_alloc when memory runs out.
    static void* TakeBlock(size_t bytes);
    // A block of TakeBlock back, wherever it came from; null is nothing.
    static void GiveBlock(void* block);

    // Blocks up to this many bytes come from the chunks; larger ones from the heap.
    static constexpr size_t kLargestBlock = 2048;

private:
    struct Chunk {
        char* bytes;
        size_t size;
        // A slab piece (the small first chunks), else pages of TakePageBlock.
        bool piece;
    };

    ~MeshMemory();
    Shard& ShardOfThisThread();
    void* Take(size_t bytes);
    void Give(Shard& shard, uint32_t sizeClass, void* slot);
    // A whole chunk for a shard, free or new; null when the system has no memory.
    bool TakeChunk(Shard& shard);
    void Unref();

    // Threads take from shards of their own, so that the threads reading one list seldom wait
    // on each other.
    static constexpr int32_t kShards = 16;
    static_assert(kShards == std::extent_v<decltype(Giving::fGathered)>);
    std::atomic<Shard*> fShards[kShards];
    // The mesh, and each shard with blocks out.
    std::atomic<int64_t> fRefs;
    mutable std::mutex fChunkLock;
    std::vector<Chunk> fChunks;
    // Chunks no shard is taking from.
    std::vector<Chunk> fFreeChunks;
    int64_t fChunkBytes;
};

// An array of count zeroed values, a mesh block (MeshMemory::TakeBlock).
template <class T> T* NewMeshArray(int32_t count)
{
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= alignof(void*));
    const size_t bytes = sizeof(T) * size_t(count > 0 ? count : 1);
    void* block = MeshMemory::TakeBlock(bytes);
    return static_cast<T*>(std::memset(block, 0, bytes));
}

inline void FreeMeshBlock(void* block)
{
    MeshMemory::GiveBlock(block);
}

// A class whose objects are made in mesh blocks: its new and delete are these. Its alignment
// must be at most a pointer's.
struct MeshBlockObject {
    static void* operator new(size_t bytes) { return MeshMemory::TakeBlock(bytes); }
    static void operator delete(void* block) { MeshMemory::GiveBlock(block); }
};

// A mesh block holding a new T; DeleteMeshObject ends it.
template <class T, class... Args> T* NewMeshObject(Args&&... args)
{
    static_assert(alignof(T) <= alignof(void*));
    void* block = MeshMemory::TakeBlock(sizeof(T));
    try {
        return new (block) T(std::forward<Args>(args)...);
    } catch (...) {
        MeshMemory::GiveBlock(block);
        throw;
    }
}

template <class T> void DeleteMeshObject(T* object)
{
    if (!object)
        return;
    object->~T();
    MeshMemory::GiveBlock(object);
}
