#include "slab_pieces.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "plat_machine.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define SLAB_POISON(at, bytes) ASAN_POISON_MEMORY_REGION(at, bytes)
#define SLAB_UNPOISON(at, bytes) ASAN_UNPOISON_MEMORY_REGION(at, bytes)
// The leak checker reads the blocks for pointers, as it reads the heap: a layer in a piece holds
// the heap blocks of its names and lists.
#define SLAB_WATCH(at, bytes) __lsan_register_root_region(at, bytes)
#define SLAB_UNWATCH(at, bytes) __lsan_unregister_root_region(at, bytes)
#else
#define SLAB_POISON(at, bytes) ((void)(at), (void)(bytes))
#define SLAB_UNPOISON(at, bytes) ((void)(at), (void)(bytes))
#define SLAB_WATCH(at, bytes) ((void)(at), (void)(bytes))
#define SLAB_UNWATCH(at, bytes) ((void)(at), (void)(bytes))
#endif

namespace {

constexpr size_t kBlockBytes = kPlatLargePage;
constexpr size_t kClasses = kLargestSlabPiece / kSlabPieceAlign;

// At the start of each block, which starts on kBlockBytes: a piece finds its block by its
// address.
struct BlockHead {
    // Pieces out.
    int64_t live;
    // Where the part never handed out starts.
    size_t fresh;
    // Pieces given back, by class, each holding the next.
    char* free[kClasses];
};
// A dense block's size, before it: as long as operator new's alignment, so that the block keeps it.
constexpr size_t kDenseTag = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
static_assert(kDenseTag >= sizeof(size_t));

constexpr size_t kHeadBytes = (sizeof(BlockHead) + kSlabPieceAlign - 1) / kSlabPieceAlign * kSlabPieceAlign;

size_t ClassOf(size_t bytes)
{
    return (bytes > 0 ? bytes - 1 : 0) / kSlabPieceAlign;
}

size_t PieceBytes(size_t sizeClass)
{
    return (sizeClass + 1) * kSlabPieceAlign;
}

BlockHead* BlockOf(void* piece)
{
    return reinterpret_cast<BlockHead*>(reinterpret_cast<uintptr_t>(piece) & ~uintptr_t(kBlockBytes - 1));
}

struct Slab {
    std::mutex lock;
    std::vector<BlockHead*> blocks;
    // The block taken from last, where the next taking looks first.
    BlockHead* current = nullptr;
    int64_t out = 0;
};

// Made once and never destroyed: pieces may be given back while the program ends.
Slab& TheSlab()
{
    static auto* slab = new Slab;
    return *slab;
}

void Reset(BlockHead* block)
{
    block->live = 0;
    block->fresh = kHeadBytes;
    std::memset(block->free, 0, sizeof block->free);
    SLAB_POISON(reinterpret_cast<char*>(block) + kHeadBytes, kBlockBytes - kHeadBytes);
}

BlockHead* NewBlock()
{
    void* bytes = PlatMapLargePages(kBlockBytes);
    if (!bytes)
        return nullptr;
    SLAB_WATCH(bytes, kBlockBytes);
    auto* block = static_cast<BlockHead*>(bytes);
    Reset(block);
    return block;
}

// A piece of the class from the block, or null when it has none free and no room left.
char* TakeFrom(BlockHead* block, size_t sizeClass)
{
    const size_t bytes = PieceBytes(sizeClass);
    char* piece = block->free[sizeClass];
    if (piece) {
        SLAB_UNPOISON(piece, bytes);
        std::memcpy(&block->free[sizeClass], piece, sizeof(char*));
    } else if (kBlockBytes - block->fresh >= bytes) {
        piece = reinterpret_cast<char*>(block) + block->fresh;
        block->fresh += bytes;
        SLAB_UNPOISON(piece, bytes);
    } else {
        return nullptr;
    }
    block->live++;
    return piece;
}

} // namespace

void* TakeSlabPiece(size_t bytes)
{
    if (bytes > kLargestSlabPiece)
        return nullptr;
    const size_t sizeClass = ClassOf(bytes);
    Slab& slab = TheSlab();
    const std::lock_guard<std::mutex> guard(slab.lock);
    char* piece = slab.current ? TakeFrom(slab.current, sizeClass) : nullptr;
    for (size_t i = 0; !piece && i < slab.blocks.size(); i++) {
        if (slab.blocks[i] != slab.current && (piece = TakeFrom(slab.blocks[i], sizeClass)))
            slab.current = slab.blocks[i];
    }
    if (!piece) {
        slab.blocks.reserve(slab.blocks.size() + 1);
        BlockHead* block = NewBlock();
        if (!block)
            return nullptr;
        slab.blocks.push_back(block);
        slab.current = block;
        piece = TakeFrom(block, sizeClass);
    }
    slab.out++;
    return piece;
}

void GiveSlabPiece(void* piece, size_t bytes)
{
    if (!piece)
        return;
    const size_t sizeClass = ClassOf(bytes);
    BlockHead* block = BlockOf(piece);
    BlockHead* leaving = nullptr;
    {
        Slab& slab = TheSlab();
        const std::lock_guard<std::mutex> guard(slab.lock);
        auto* at = static_cast<char*>(piece);
        std::memcpy(at, &block->free[sizeClass], sizeof(char*));
        block->free[sizeClass] = at;
        SLAB_POISON(at, PieceBytes(sizeClass));
        slab.out--;
        if (--block->live > 0)
            return;
        // An empty block starts afresh; one is kept, so that a document making and dropping a
        // layer again and again does not map a block each time.
        if (slab.blocks.size() == 1) {
            Reset(block);
            return;
        }
        for (size_t i = 0; i < slab.blocks.size(); i++) {
            if (slab.blocks[i] == block) {
                slab.blocks[i] = slab.blocks.back();
                slab.blocks.pop_back();
                break;
            }
        }
        if (slab.current == block)
            slab.current = slab.blocks.back();
        leaving = block;
    }
    SLAB_UNPOISON(leaving, kBlockBytes);
    SLAB_UNWATCH(leaving, kBlockBytes);
    PlatUnmapMemory(leaving, kBlockBytes);
}

void* TakeDenseBlock(size_t bytes)
{
    if (bytes > SIZE_MAX - kDenseTag)
        return nullptr;
    const size_t whole = bytes + kDenseTag;
    auto* at = static_cast<char*>(whole <= kLargestSlabPiece ? TakeSlabPiece(whole) : std::malloc(whole));
    if (!at)
        return nullptr;
    std::memcpy(at, &whole, sizeof whole);
    return at + kDenseTag;
}

void GiveDenseBlock(void* block)
{
    if (!block)
        return;
    char* at = static_cast<char*>(block) - kDenseTag;
    size_t whole;
    std::memcpy(&whole, at, sizeof whole);
    if (whole <= kLargestSlabPiece)
        GiveSlabPiece(at, whole);
    else
        std::free(at);
}

size_t SlabBlockBytes()
{
    Slab& slab = TheSlab();
    const std::lock_guard<std::mutex> guard(slab.lock);
    return slab.blocks.size() * kBlockBytes;
}

int64_t SlabPiecesOut()
{
    Slab& slab = TheSlab();
    const std::lock_guard<std::mutex> guard(slab.lock);
    return slab.out;
}
