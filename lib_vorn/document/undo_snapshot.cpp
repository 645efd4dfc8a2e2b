/*
 * Keeps a text as a list of pieces that snapshots share. Cuts are chosen by the bytes themselves,
 * so after an insertion they soon fall at the same places again and the unchanged stretches match
 * pieces already kept. New pieces come from Make, whose index holds weak references only: a piece
 * lives as long as something else points to it. Cutting can be done at once, while the text still
 * arrives, or ahead as a plan, and Restore joins the pieces again. Running out of memory is
 * answered with false or null, not thrown.
 */
#include "undo_snapshot.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>

#include "qv_memstream.h"

namespace {

// Pieces of 2 KiB to 64 KiB, about 6 KiB on average: small enough that an edit keeps little
// more, large enough that a snapshot's list of them stays a fraction of its text.
constexpr size_t kMinPiece = 2048;
constexpr size_t kMaxPiece = 65536;
// The top twelve bits, zero about once in 4096 bytes. They take in the whole 64-byte window, where
// low bits would depend on the latest few bytes only.
constexpr uint64_t kCutMask = 0xFFFull << 52;

constexpr uint64_t SplitMix(uint64_t& state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A random number for every byte value: the rolling hash of the last 64 bytes is the sum of
// theirs, each shifted by its distance.
constexpr std::array<uint64_t, 256> MakeGear()
{
    std::array<uint64_t, 256> gear {};
    // A fixed seed gives the same table, and so the same cuts, in every run; other cuts would find
    // no match among kept pieces.
    uint64_t state = 0x43656C76616E65ull;
    for (uint64_t& value : gear)
        value = SplitMix(state);
    return gear;
}

constexpr std::array<uint64_t, 256> kGear = MakeGear();

// The length of the piece starting at data, were `left` bytes all there are.
size_t PieceLength(const unsigned char* data, size_t left)
{
    if (left <= kMinPiece)
        return left;
    const size_t end = left < kMaxPiece ? left : kMaxPiece;
    uint64_t hash = 0;
    // The bytes before the shortest piece's end still weigh in the hash there.
    for (size_t i = kMinPiece - 64; i < kMinPiece; i++)
        hash = (hash << 1) + kGear[data[i]];
    // Testing starts after the shortest piece, so a cut found by the hash gives at least 2049
    // bytes. With no cut, 5000 bytes come back whole and 100000 stop at 65536.
    for (size_t i = kMinPiece; i < end; i++) {
        hash = (hash << 1) + kGear[data[i]];
        if ((hash & kCutMask) == 0)
            return i + 1;
    }
    return end;
}

// Multiplies to 128 bits and folds the high half onto the low, so that every bit of the product
// counts in the result.
uint64_t Mix(uint64_t a, uint64_t b)
{
    const __uint128_t product = static_cast<__uint128_t>(a ^ 0xA0761D6478BD642Full) * (b ^ 0xE7037ED1A0B428DBull);
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

// Takes 16 bytes a round, then a zero-padded tail: 20 bytes make one round and a tail of 4. The
// size is mixed in because padding alone would make "a" and "a" followed by a zero byte equal.
// Equal hashes are still only a hint; Find and Make compare the bytes.
uint64_t HashOf(const char* data, size_t size)
{
    uint64_t hash = size;
    size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        uint64_t a, b;
        std::memcpy(&a, data + i, 8);
        std::memcpy(&b, data + i + 8, 8);
        hash = Mix(hash ^ a, b);
    }
    uint64_t tail[2] = { 0, 0 };
    std::memcpy(tail, data + i, size - i);
    return Mix(hash ^ tail[0], tail[1] ^ size);
}

} // namespace

using LiveBytes = std::shared_ptr<std::atomic<size_t>>;

// Counts its full capacity as live from construction to destruction, however little of it pieces
// use. Holding the counter by shared pointer lets a block outlive the UndoPieces that made it.
struct UndoPieces::Block {
    Block(size_t capacity, LiveBytes live)
        : capacity(capacity)
        , live(std::move(live))
    {
        *this->live += capacity;
    }
    ~Block() { *live -= capacity; }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    PageBytes bytes;
    size_t capacity;
    LiveBytes live;
};

// A piece's bytes are a copy of its own, or lie in a block it holds (and counts nothing itself).
struct UndoPieces::Piece {
    Piece(const char* data, size_t size, LiveBytes live)
        : own(data, size)
        , data(own.data())
        , size(size)
        , live(std::move(live))
    {
        *this->live += size;
    }
    Piece(std::shared_ptr<const Block> block, const char* data, size_t size)
        : data(data)
        , size(size)
        , block(std::move(block))
    {
    }
    ~Piece()
    {
        // Null for a piece lying in a block, whose capacity the block has already counted.
        if (live)
            *live -= size;
    }
    // A copy's data would still point into the first piece's own string.
    Piece(const Piece&) = delete;
    Piece& operator=(const Piece&) = delete;

    // Must stay declared before data: members are initialised in declaration order, and data is
    // taken from this string.
    std::string own;
    const char* data;
    size_t size;
    std::shared_ptr<const Block> block;
    LiveBytes live;
};

UndoPieces::UndoPieces()
    : fLive(std::make_shared<std::atomic<size_t>>(0))
    , fSweepAt(4096)
{
}

std::shared_ptr<const UndoPieces::Piece> UndoPieces::Share(const char* data, size_t size)
{
    return Share(data, size, HashOf(data, size));
}

std::shared_ptr<const UndoPieces::Piece> UndoPieces::Share(const char* data, size_t size, uint64_t hash)
{
    return Make(nullptr, data, size, hash);
}

std::shared_ptr<const UndoPieces::Piece> UndoPieces::ShareIn(const std::shared_ptr<const Block>& block, const char* data, size_t size, uint64_t hash)
{
    return Make(block, data, size, hash);
}

// A true answer is only of the moment: nothing is held on return, so the piece may go before it is
// asked for again. Find gives a pointer that keeps it.
bool UndoPieces::Holds(const char* data, size_t size, uint64_t hash) const
{
    return Find(data, size, hash) != nullptr;
}

std::shared_ptr<const UndoPieces::Piece> UndoPieces::Find(const char* data, size_t size, uint64_t hash) const
{
    std::shared_ptr<const Piece> kept;
    {
        const std::lock_guard<std::mutex> guard(fIndexLock);
        const auto found = fIndex.find(hash);
        if (found == fIndex.end())
            return nullptr;
        // Locking the weak reference keeps the piece alive once the index is unlocked; it gives
        // null if the last owner has let go.
        kept = found->second.lock();
    }
    // A kept piece's bytes never change: they are compared outside the lock.
    if (kept && kept->size == size && std::memcmp(kept->data, data, size) == 0)
        return kept;
    return nullptr;
}

// Takes over the buffer only once the block is allocated. On null the caller's bytes are
// untouched, and passing that null on to ShareIn makes pieces with copies of their own.
std::shared_ptr<const UndoPieces::Block> UndoPieces::Adopt(PageBytes& bytes)
{
    try {
        auto block = std::make_shared<Block>(bytes.Capacity(), fLive);
        block->bytes = std::move(bytes);
        return block;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Answers the kept piece when size and bytes match, leaving the block unreferenced by it;
// otherwise makes one, in the block or as a copy. The lock spans search and insertion, so two
// threads bringing the same bytes end up with one piece.
std::shared_ptr<const UndoPieces::Piece> UndoPieces::Make(const std::shared_ptr<const Block>& block, const char* data, size_t size, uint64_t hash)
{
    try {
        const std::lock_guard<std::mutex> guard(fIndexLock);
        std::weak_ptr<const Piece>& slot = fIndex[hash];
        if (std::shared_ptr<const Piece> kept = slot.lock()) {
            if (kept->size == size && std::memcmp(kept->data, data, size) == 0)
                return kept;
        }
        // Another piece of the same hash stays with its levels, found no more.
        auto piece = block ? std::make_shared<const Piece>(block, data, size) : std::make_shared<const Piece>(data, size, fLive);
        slot = piece;
        // Entries of dead pieces stay until the index reaches this size. Doubling the survivors
        // spaces the sweeps out: 10000 left put the next at 20000.
        if (fIndex.size() >= fSweepAt) {
            std::erase_if(fIndex, [](const auto& entry) { return entry.second.expired(); });
            fSweepAt = std::max<size_t>(4096, fIndex.size() * 2);
        }
        return piece;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool UndoSnapshot::Keep(const char* data, size_t size, UndoPieces& pieces)
{
    // Run marks go too, so they have to be added after this call.
    Clear();
    size_t taken = 0;
    if (!Cut(data, size, true, pieces, taken))
        return false;
    fPieces.shrink_to_fit();
    return true;
}

// Answers 0 when more bytes are needed: 3000 bytes without a cut wait unless they are the last,
// while 65536 are a full piece either way. A cut falling exactly on the end also waits, and is
// found again later.
size_t UndoSnapshot::NextCut(const char* data, size_t size, bool last)
{
    if (size == 0)
        return 0;
    const size_t length = PieceLength(reinterpret_cast<const unsigned char*>(data), size);
    // A piece that ends where the data does may go on in bytes still to come.
    if (!last && length == size && size < kMaxPiece)
        return 0;
    return length;
}

uint64_t UndoSnapshot::PieceHash(const char* data, size_t size)
{
    return HashOf(data, size);
}

// Appends to what is already kept, so a text can come in parts. The caller must offer the bytes
// past taken again, ahead of the next ones. A failure empties the whole snapshot, earlier parts
// included.
bool UndoSnapshot::Cut(const char* data, size_t size, bool last, UndoPieces& pieces, size_t& taken)
{
    taken = 0;
    try {
        fPieces.reserve(fPieces.size() + size / (kMinPiece * 2) + 1);
        while (taken < size) {
            const size_t length = NextCut(data + taken, size - taken, last);
            if (length == 0)
                break;
            std::shared_ptr<const UndoPieces::Piece> piece = pieces.Share(data + taken, length);
            if (!piece) {
                Clear();
                return false;
            }
            fPieces.push_back(std::move(piece));
            taken += length;
            fSize += length;
        }
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
    return true;
}

// Cuts and hashes without touching any UndoPieces, so it needs no lock. The data is treated as
// complete: its end always closes a piece.
bool UndoSnapshot::PlanCut(const char* data, size_t size, std::vector<UndoPieceCut>& cuts)
{
    cuts.clear();
    try {
        cuts.reserve(size / (kMinPiece * 2) + 1);
        const auto* bytes = reinterpret_cast<const unsigned char*>(data);
        for (size_t taken = 0; taken < size;) {
            const size_t length = PieceLength(bytes + taken, size - taken);
            cuts.push_back(UndoPieceCut { length, HashOf(data + taken, length) });
            taken += length;
        }
    } catch (const std::bad_alloc&) {
        cuts.clear();
        return false;
    }
    return true;
}

bool UndoSnapshot::KeepPlanned(const char* data, const std::vector<UndoPieceCut>& cuts, UndoPieces& pieces)
{
    return KeepPlanned(nullptr, data, cuts, pieces);
}

// Lengths and hashes are used as given, so data must be the very bytes the plan was made from.
// Pieces are appended; nothing is cleared first except on failure.
bool UndoSnapshot::KeepPlanned(const std::shared_ptr<const UndoPieces::Block>& block, const char* data,
    const std::vector<UndoPieceCut>& cuts, UndoPieces& pieces)
{
    try {
        fPieces.reserve(fPieces.size() + cuts.size());
        for (const UndoPieceCut& cut : cuts) {
            std::shared_ptr<const UndoPieces::Piece> piece = pieces.ShareIn(block, data, cut.length, cut.hash);
            if (!piece) {
                Clear();
                return false;
            }
            fPieces.push_back(std::move(piece));
            data += cut.length;
            fSize += cut.length;
        }
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
    return true;
}

// fresh holds, end to end, only the bytes of entries without a kept piece. With lengths 3000
// (kept), 5000 and 4000, the new pieces start at fresh + 0 and fresh + 5000.
bool UndoSnapshot::KeepSettled(const std::shared_ptr<const UndoPieces::Block>& block, const char* fresh,
    const std::vector<UndoSettledPiece>& settled, UndoPieces& pieces)
{
    try {
        fPieces.reserve(fPieces.size() + settled.size());
        for (const UndoSettledPiece& cut : settled) {
            std::shared_ptr<const UndoPieces::Piece> piece = cut.kept;
            if (!piece) {
                piece = pieces.ShareIn(block, fresh, cut.length, cut.hash);
                fresh += cut.length;
            }
            if (!piece) {
                Clear();
                return false;
            }
            fPieces.push_back(std::move(piece));
            fSize += cut.length;
        }
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
    return true;
}

// The size limit keeps the sum with 16 inside int32. A false answer may leave the stream partly
// written.
bool UndoSnapshot::Restore(QV_MemStream& stream) const
{
    // Room for the whole text at once: no doubling copies of a large layer's record.
    if (fSize > 0x7FFFFF00u || stream.Open(static_cast<int32_t>(fSize) + 16) != 0)
        return false;
    for (const auto& piece : fPieces) {
        const auto length = static_cast<int32_t>(piece->size);
        if (stream.WriteBytes(piece->data, length) != length)
            return false;
    }
    // Leaves the stream at its start, ready for reading.
    stream.Rewind();
    return true;
}

const char* UndoSnapshot::PieceData(size_t i) const
{
    return fPieces[i]->data;
}

size_t UndoSnapshot::PieceSize(size_t i) const
{
    return fPieces[i]->size;
}

void UndoSnapshot::Clear()
{
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<std::shared_ptr<const UndoPieces::Piece>>().swap(fPieces);
    fSize = 0;
    std::vector<RunMark>().swap(fRuns);
    fRunsLost = false;
    std::vector<uint64_t>().swap(fSubLayers);
}

void UndoSnapshot::MarkRun(const RunMark& mark)
{
    if (fRunsLost)
        return;
    try {
        fRuns.push_back(mark);
    } catch (const std::bad_alloc&) {
        // A partial list would pass for a whole one, so all marks are dropped and later ones
        // refused until Clear.
        std::vector<RunMark>().swap(fRuns);
        fRunsLost = true;
    }
}

// Gives the marks of the list starting at listAt: with starts 0, 0, 500, asking for 0 gives two
// and for 300 none. The search relies on marks being added in ascending order of listAt.
std::vector<UndoSnapshot::RunMark> UndoSnapshot::RunsFrom(size_t listAt) const
{
    // Lists are written one after another, so their marks lie in the order of their starts.
    auto first = std::lower_bound(fRuns.begin(), fRuns.end(), listAt,
        [](const RunMark& mark, size_t at) { return mark.listAt < at; });
    auto last = first;
    while (last != fRuns.end() && last->listAt == listAt)
        ++last;
    try {
        return std::vector<RunMark>(first, last);
    } catch (const std::bad_alloc&) {
        // Looks the same to the caller as a list without marks.
        return {};
    }
}
