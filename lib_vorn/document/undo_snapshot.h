#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "page_bytes.h"

class QV_MemStream;

// A piece of a text cut before it is kept: its length, and the hash it is found again by.
struct UndoPieceCut {
    size_t length;
    uint64_t hash;
};

// The pieces the undo levels of one document keep their snapshots in. A snapshot's text is cut
// where the text itself says (a rolling hash of the bytes before each place), so that an edit
// moves no cut beyond the piece it falls in; a piece is kept once however many levels hold it.
// A one-point edit of a layer of thousands of shapes thus keeps a piece or two more, not the
// layer's whole record again.
//
// Finding a piece (Find, Holds) may run on any thread while the writing thread makes pieces;
// making them, adopting blocks and letting go of levels stay on the writing thread.
class UndoPieces {
public:
    struct Piece;
    struct Block;

    UndoPieces();
    UndoPieces(const UndoPieces&) = delete;
    UndoPieces& operator=(const UndoPieces&) = delete;

    // The bytes of every piece some level still holds.
    size_t Bytes() const { return fLive->load(std::memory_order_relaxed); }

    // The piece of these bytes: one already kept when there is one, else a new one; null when
    // memory runs out.
    std::shared_ptr<const Piece> Share(const char* data, size_t size);
    // The same, the bytes' hash worked out already.
    std::shared_ptr<const Piece> Share(const char* data, size_t size, uint64_t hash);
    // The same, but a new piece keeps its bytes where they lie, in the block (which it holds),
    // instead of a copy of its own.
    std::shared_ptr<const Piece> ShareIn(const std::shared_ptr<const Block>& block, const char* data, size_t size, uint64_t hash);
    // Whether a piece of these bytes is kept already.
    bool Holds(const char* data, size_t size, uint64_t hash) const;
    // The piece of these bytes kept already, held for the caller; null when there is none (or no
    // memory to say so).
    std::shared_ptr<const Piece> Find(const char* data, size_t size, uint64_t hash) const;
    // Bytes written whole elsewhere, taken over for new pieces to lie in without a copy: all
    // `capacity` of them count as kept while any piece holds the block. Null, the bytes left
    // where they were, when memory runs out.
    std::shared_ptr<const Block> Adopt(PageBytes& bytes);

private:
    std::shared_ptr<const Piece> Make(const std::shared_ptr<const Block>& block, const char* data, size_t size, uint64_t hash);

    // Pieces by the hash of their bytes; levels own them, this only finds them again. The lock
    // lets the parts of a snapshot written on other threads look pieces up as they cut.
    mutable std::mutex fIndexLock;
    std::unordered_map<uint64_t, std::weak_ptr<const Piece>> fIndex;
    // Counted down by whichever thread lets go of a piece's last holder.
    std::shared_ptr<std::atomic<size_t>> fLive;
    size_t fSweepAt;
};

// A piece cut by the part of a snapshot that wrote it, as it wrote: the piece kept already that
// holds these bytes, or none where its bytes are new and were kept by the part.
struct UndoSettledPiece {
    size_t length;
    uint64_t hash;
    std::shared_ptr<const UndoPieces::Piece> kept;
};

// One undo level's snapshot: the text it was given, as a list of shared pieces.
class UndoSnapshot {
public:
    // Keeps the first `size` bytes of the data; false, holding nothing, when memory runs out.
    bool Keep(const char* data, size_t size, UndoPieces& pieces);
    // The same cut as the text arrives: each call cuts what pieces the data settles and says
    // how many bytes they took (all of them when the data is the last), the rest to be handed
    // over again with more after it. False, holding nothing, when memory runs out.
    bool Cut(const char* data, size_t size, bool last, UndoPieces& pieces, size_t& taken);
    // How the whole of these bytes is cut, as Cut would from their first byte, with each
    // piece's hash: the work of a cut that needs no snapshot, for any thread to do. False when
    // memory runs out.
    static bool PlanCut(const char* data, size_t size, std::vector<UndoPieceCut>& cuts);
    // Keeps the bytes after those held, cut as planned; false, holding nothing, when memory runs
    // out.
    bool KeepPlanned(const char* data, const std::vector<UndoPieceCut>& cuts, UndoPieces& pieces);
    // The same, the new pieces lying in the block that holds the data (null: copies).
    bool KeepPlanned(const std::shared_ptr<const UndoPieces::Block>& block, const char* data,
        const std::vector<UndoPieceCut>& cuts, UndoPieces& pieces);
    // Keeps pieces settled as they were written: those found kept as they are, and the new ones
    // from `fresh`, which holds their bytes one after another (in the block that holds them,
    // where there is one; else copies). False, holding nothing, when memory runs out.
    bool KeepSettled(const std::shared_ptr<const UndoPieces::Block>& block, const char* fresh,
        const std::vector<UndoSettledPiece>& settled, UndoPieces& pieces);
    // The length of the piece that starts the `size` bytes at `data`, as Cut and PlanCut cut
    // it; 0 where it may go on in bytes still to come (none come after the last).
    static size_t NextCut(const char* data, size_t size, bool last);
    // The hash a piece of these bytes is found again by.
    static uint64_t PieceHash(const char* data, size_t size);
    // The kept text into a freshly opened stream, rewound; false when the stream cannot hold it.
    bool Restore(QV_MemStream& stream) const;
    // Lets go of the pieces (the memory of those no other level holds goes back).
    void Clear();
    bool IsEmpty() const { return fPieces.empty(); }
    size_t PieceCount() const { return fPieces.size(); }
    // The bytes of a piece, in order.
    const char* PieceData(size_t i) const;
    size_t PieceSize(size_t i) const;
    size_t Size() const { return fSize; }
    // What this snapshot costs besides its pieces: the lists naming them and its runs.
    size_t ListBytes() const
    {
        return fPieces.capacity() * sizeof(fPieces[0]) + fRuns.capacity() * sizeof(fRuns[0])
            + fSubLayers.capacity() * sizeof(fSubLayers[0]);
    }
    // The serials of the sub-layers whose records the text holds, in the order it holds them:
    // reading it back puts each record into that sub-layer again (GroupLayer::SubLayersKept).
    std::vector<uint64_t>& SubLayers() { return fSubLayers; }
    const std::vector<uint64_t>& SubLayers() const { return fSubLayers; }

    // Where a list of records written in runs on several threads had a run begin: the list's
    // start, the run's first item (the list's count marks its end) and the run's start.
    struct RunMark {
        size_t listAt;
        int32_t item;
        size_t at;
    };
    // Marks are noted in the order written; a mark that finds no memory drops every mark, and
    // the lists read in order.
    void MarkRun(const RunMark& mark);
    // The marks of the list that starts at `listAt`, in the order written; none when it was
    // written in order.
    std::vector<RunMark> RunsFrom(size_t listAt) const;

private:
    std::vector<std::shared_ptr<const UndoPieces::Piece>> fPieces;
    size_t fSize = 0;
    std::vector<RunMark> fRuns;
    bool fRunsLost = false;
    std::vector<uint64_t> fSubLayers;
};
