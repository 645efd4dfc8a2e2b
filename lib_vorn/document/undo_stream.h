#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "qv_iostream.h"
#include "page_bytes.h"
#include "text_bytes.h"

#include "record_runs.h"
#include "undo_snapshot.h"

// The form the undo levels keep the layers' records in. Records go through these streams as they
// go to a document, with two differences that make a level quick to write, small to keep and
// exact to read back: numbers are a few bytes holding the value's own bits (a float reads back
// as it was, not as its six-decimal text), and lines carry no indentation.
//
// A number is a marker byte that never occurs in UTF-8 text, saying its kind and length, and
// then its bits seven to a byte, every byte with its top bit set: no byte of it is white space,
// a quote or a bracket to the readers that skip through text.

class UndoBranch;

// The bytes a number kept in this form takes (its marker and bits) when `marker` starts one; 0
// for any other byte.
int32_t UndoNumberSize(unsigned char marker);
// The text a file holds for the number kept at `number` (all its UndoNumberSize bytes), into
// `text`, which has room for 64 bytes: its length.
int32_t UndoNumberText(const char* number, char* text);
// The most bytes a number takes in this form.
constexpr int32_t kMostUndoNumberBytes = 6;
// A number in this form into `out`, which has room for kMostUndoNumberBytes: the bytes it took.
int32_t UndoIntBytes(int32_t value, char* out);
int32_t UndoFloatBytes(float value, char* out);

// Writes a snapshot straight into its pieces as the records arrive, through a small window that
// is used over and over, so that a large layer's record is never held whole.
class UndoWriter : public RecordRunWriter {
public:
    UndoWriter(UndoSnapshot& snapshot, UndoPieces& pieces);
    ~UndoWriter() override;

    bool IsOpen() const override;
    int32_t WriteBytes(const void* data, int32_t count) override;
    void WriteIndent() override;
    void WriteInt(int32_t value) override;
    void WriteFloat(float value) override;

    std::unique_ptr<RecordRunBranch> NewBranch() const override;
    bool AppendBranch(RecordRunBranch& branch) override;
    void MarkRun(int32_t item) override;
    bool GivingWay() const override { return fGiveWay && fGiveWay->load(std::memory_order_relaxed); }

    // The flag that, once set (on any thread), stops the writing where it stands; it must outlive
    // the writer.
    void GiveWayWhen(const std::atomic<bool>* flag) { fGiveWay = flag; }
    // Cuts the rest into pieces; false, the snapshot empty, when memory ran out on the way, a
    // record written said it failed (its error) or the writing gave way.
    bool Finish();

private:
    // Cuts what the window settles and moves the rest to its front, making room for `count`.
    bool Drain(int32_t count);
    // A number as its marker and bits.
    void WriteNumber(unsigned char mark, uint32_t bits);
    // The part's memory, taken over for its new pieces to lie in, when that is worth it; null
    // for a copy of each.
    std::shared_ptr<const UndoPieces::Block> AdoptedBytes(UndoBranch& part);

    UndoSnapshot& fSnapshot;
    UndoPieces& fPieces;
    PageBytes fWindowPages;
    char* fWindow;
    int32_t fCapacity;
    int32_t fUsed;
    bool fFailed;
    // Where the list being written in runs starts.
    size_t fListAt;
    const std::atomic<bool>* fGiveWay = nullptr;
};

// A part of a snapshot written on a thread of its own, in the writer's form. It cuts its bytes
// into pieces as they come, looking each up among those the levels keep already: a kept piece's
// bytes go at once, so that a part an edit left as it was takes the pages of a small window only;
// a new piece's bytes stay, one after another, until the writer it branched from appends them.
// The branches of a list are made one after another and written side by side: each holds cache
// lines of its own, or every word written would take a line from the neighbour's thread.
class alignas(64) UndoBranch : public RecordRunBranch {
public:
    // The bytes a branch lets come before it cuts them: as the writer's window, a few times the
    // largest piece, so that the bytes left over for the next cut are moved a fraction of the time.
    static constexpr size_t kCutAfter = size_t(256) << 10;

    // Pieces are looked up in `pieces` (on the branch's thread).
    explicit UndoBranch(const UndoPieces& pieces);

    bool IsOpen() const override;
    int32_t WriteBytes(const void* data, int32_t count) override;
    void WriteIndent() override;
    void WriteInt(int32_t value) override;
    void WriteFloat(float value) override;
    // Cuts the rest into pieces: the part is then whole.
    void SettleBranch() override;

    // The bytes of the new pieces, one after another.
    const char* FreshBytes() const { return fBytes.Data(); }
    size_t FreshByteCount() const { return fFresh; }
    // All the bytes written to the part.
    size_t ByteCount() const { return fCut + (fSize - fFresh); }
    // True when memory ran out on the way: what was kept is not the part.
    bool Failed() const { return fFailed; }
    // The part's pieces, in order, once settled; those cut so far before.
    const std::vector<UndoSettledPiece>& Pieces() const { return fPieces; }
    // The new bytes' memory, taken over by the pieces for new ones to lie in (UndoPieces::Adopt);
    // null, the part as it was, when memory runs out. The bytes stay where they are.
    std::shared_ptr<const UndoPieces::Block> AdoptInto(UndoPieces& pieces);

private:
    // Room for `count` bytes more, the bytes not cut yet first cut where they are many; false,
    // the part failed, when memory ran out. Inline: nearly every write fits with nothing to cut.
    bool MakeRoom(size_t count)
    {
        return (fCapacity - fSize >= count && fSize - fFresh < kCutAfter) || GrowRoom(count);
    }
    // MakeRoom's cutting and growing.
    bool GrowRoom(size_t count);
    // Cuts the pieces the bytes not cut yet settle (all of them when `last`), keeping the new
    // ones' bytes after those kept before and moving what is left after them.
    void Settle(bool last);
    void Fail();

    const UndoPieces& fLookup;
    // The new pieces' bytes (fFresh of them), then those not cut yet, up to fSize. Grown by
    // doubling: a part is megabytes of a few bytes at a time.
    PageBytes fBytes;
    size_t fFresh = 0;
    size_t fSize = 0;
    size_t fCapacity = 0;
    // The bytes cut into pieces so far, new and kept.
    size_t fCut = 0;
    std::vector<UndoSettledPiece> fPieces;
    bool fFailed = false;
};

// Reads a snapshot back from its pieces through a window that slides over them, so that a large
// layer's record is never put together whole. A word read where a number was written (a flag
// kept as 0 or 1, say) reads as the number's text would have. Its reads are those of text in
// memory (text_bytes.h) over the window; it is open, and its positions count in the snapshot,
// from a start to its finish. The readers of a list's runs read side by side, each in cache lines
// of its own.
class alignas(64) UndoReader : public RecordRunReader {
public:
    UndoReader() = default;
    ~UndoReader() override;

    // Reads the snapshot from its start; false when there is no memory for the window. The
    // snapshot must outlive the reading.
    bool Start(const UndoSnapshot& snapshot);
    // Reads the bytes from..to of the snapshot only, as Start does the whole.
    bool StartRun(const UndoSnapshot& snapshot, int64_t from, int64_t to);
    // Lets go of the snapshot and the window.
    void Finish();

    bool IsOpen() const override;
    // As Finish.
    void Close() override;
    void Rewind() override;
    int32_t Size() override;
    int32_t Position() override;
    // At or past the end lands on the last byte, as on the whole text.
    void Seek(int32_t offset) override;
    bool AtEnd() override;
    void SavePosition() override;
    void RestorePosition() override;
    int32_t ReadBytes(void* buffer, int32_t count) override;
    bool SkipLine() override;
    bool SkipPast(char c) override;
    bool ReadChar(char& c) override;
    bool ReadInt(int32_t& value) override;
    bool ReadFloat(float& value) override;
    bool ReadBool(bool& value) override;
    bool ReadWord(int32_t max, char* buffer) override;
    using QV_IoStream::ReadQuoted;
    bool ReadQuoted(QV_String& text) override;
    bool ReadLine(int32_t max, char* buffer) override;
    bool SplitRuns(int32_t count, std::vector<RecordRun>& runs) override;

private:
    enum class Token { kNone, kInt, kFloat };
    enum class WordRead { kNoNumber, kRead, kFailed };
    // Makes the window hold `ahead` bytes past the position, or all that is left.
    void Fill(int32_t ahead);
    // Whether bytes remain to come into the window.
    bool MoreToCome() const;
    // Starts the window afresh at that byte, skipping the pieces before it unread.
    void JumpTo(int64_t target);
    // Puts the position at that byte of the snapshot, reading the pieces again from the first
    // when it lies before the window.
    void MoveTo(int64_t target);
    // Fills until the window holds either byte at `from` bytes past the position or later, or
    // all that is left.
    void FillPast(char a, char b, int32_t from);
    // Past the white space at the position, however long, the window then holding more than any
    // word or number past it, or all that is left: a read that skips white space does not stop
    // at the window's edge.
    void SkipBlank();
    // Skips white space, then takes the number there, if one is: its kind and bits.
    Token TakeNumber(uint32_t& bits);
    // The word starting with a number, the number written out as its text, into fScratch:
    // nothing taken when no number comes next, failed where a word of text is too long.
    WordRead CollectNumberWord();
    // The next word, a number's as its text: in the window or in fScratch, valid until the next read.
    bool NextWord(const char*& word, int32_t& length);
    // The window as text in memory, read at the position.
    TextBytes Window() { return TextBytes { fWindow, fLength, fPosition }; }

    // The window: fLength bytes of the snapshot from fBase, of which fPosition are read.
    PageBytes fWindowPages;
    char* fWindow = nullptr;
    int32_t fCapacity = 0;
    int32_t fLength = 0;
    int32_t fPosition = 0;
    const UndoSnapshot* fSource = nullptr;
    // The bytes of the snapshot read: all of it, or one run of a list.
    int64_t fStart = 0;
    int64_t fEnd = 0;
    // The next piece to come into the window and where it starts, and where the window starts,
    // in the snapshot.
    size_t fNextPiece = 0;
    int64_t fPieceStart = 0;
    int64_t fBase = 0;
    // A saved position (in the snapshot) keeps the window from sliding past it.
    int64_t fMarkAt = 0;
    bool fMarked = false;
};
