#include "undo_stream.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "number_text.h"
#include "text_bytes.h"
#include "text_scan.h"
#include "undo_snapshot.h"

namespace {

// Markers: an integer of 1 to 5 bytes, then a float of 1 to 5. 0xF6 to 0xFF never occur in UTF-8.
constexpr unsigned char kIntMark = 0xF5;
constexpr unsigned char kFloatMark = 0xFA;
constexpr int32_t kMaxBits = 5;
constexpr int32_t kMaxNumber = kMaxBits + 1;
static_assert(kMaxNumber == kMostUndoNumberBytes);

// Bigger than the largest piece, so that a drain always cuts one.
constexpr int32_t kWindow = 256 << 10;
static_assert(UndoBranch::kCutAfter == size_t(kWindow));
// What the reader's window holds past the position before a read: more than any word or number.
constexpr int32_t kAhead = 64 << 10;
// A branch is a share of a large list, a few megabytes. It starts as large as the largest branch
// appended so far and a little more, in whole megabytes: growing a block of pages moves its
// mapping, which stops every thread of the program touching memory, and pages never written cost
// nothing. Whole megabytes make the branches of one writing and the next the same size, so that
// a branch let go of leaves pages the next one takes again instead of fresh ones.
constexpr size_t kFirstBranchBytes = 256 << 10;
constexpr size_t kBranchGrain = size_t(1) << 20;
constexpr size_t kMostFirstBranchBytes = size_t(64) << 20;
std::atomic<size_t> gLargestBranch { 0 };

size_t FirstBranchBytes()
{
    const size_t largest = std::min(gLargestBranch.load(std::memory_order_relaxed), kMostFirstBranchBytes);
    const size_t wanted = largest + largest / 8;
    return std::max(kFirstBranchBytes, (wanted + kBranchGrain - 1) / kBranchGrain * kBranchGrain);
}

// The bits seven to a byte after the marker, as few bytes as they need.
int32_t Encode(unsigned char mark, uint32_t bits, char* out)
{
    int32_t n = 0;
    do {
        out[1 + n++] = static_cast<char>(0x80 | (bits & 0x7F));
        bits >>= 7;
    } while (bits != 0);
    out[0] = static_cast<char>(mark + n);
    return n + 1;
}

// Small magnitudes of either sign take few bytes.
uint32_t ZigZag(int32_t value)
{
    return (static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31);
}

int32_t UnZigZag(uint32_t bits)
{
    return static_cast<int32_t>((bits >> 1) ^ (0u - (bits & 1)));
}

// The float's bits turned round, so that the values a record is full of (0, 1, 0.5, whole
// numbers), whose low mantissa bits are zero, take few bytes.
uint32_t Reversed(uint32_t bits)
{
    bits = ((bits >> 1) & 0x55555555u) | ((bits & 0x55555555u) << 1);
    bits = ((bits >> 2) & 0x33333333u) | ((bits & 0x33333333u) << 2);
    bits = ((bits >> 4) & 0x0F0F0F0Fu) | ((bits & 0x0F0F0F0Fu) << 4);
    bits = ((bits >> 8) & 0x00FF00FFu) | ((bits & 0x00FF00FFu) << 8);
    return (bits >> 16) | (bits << 16);
}

int32_t EncodeInt(int32_t value, char* out)
{
    return Encode(kIntMark, ZigZag(value), out);
}

// What a float is kept as: its bits turned round.
uint32_t FloatCode(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return Reversed(bits);
}

int32_t EncodeFloat(float value, char* out)
{
    return Encode(kFloatMark, FloatCode(value), out);
}

float FloatOf(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A record's text comes a word, a space or a line end at a time: copies of a few bytes, which
// fixed-size moves make without a call into the C library for each.
void CopyBytes(char* to, const void* data, size_t count)
{
    const auto* from = static_cast<const char*>(data);
    if (count > 16) {
        std::memcpy(to, from, count);
    } else if (count >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + count - 8, from + count - 8, 8);
    } else if (count >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + count - 4, from + count - 4, 4);
    } else if (count > 0) {
        to[0] = from[0];
        to[count / 2] = from[count / 2];
        to[count - 1] = from[count - 1];
    }
}

} // namespace

int32_t UndoNumberSize(unsigned char marker)
{
    if (marker > kIntMark && marker <= kIntMark + kMaxBits)
        return marker - kIntMark + 1;
    if (marker > kFloatMark && marker <= kFloatMark + kMaxBits)
        return marker - kFloatMark + 1;
    return 0;
}

int32_t UndoNumberText(const char* number, char* text)
{
    const auto marker = static_cast<unsigned char>(number[0]);
    const int32_t size = UndoNumberSize(marker);
    uint32_t bits = 0;
    for (int32_t i = size - 1; i >= 1; i--)
        bits = (bits << 7) | (static_cast<unsigned char>(number[i]) & 0x7Fu);
    if (marker > kFloatMark)
        return FormatStoredFloat(text, FloatOf(Reversed(bits)));
    return FormatInt32(text, UnZigZag(bits));
}

int32_t UndoIntBytes(int32_t value, char* out)
{
    return EncodeInt(value, out);
}

int32_t UndoFloatBytes(float value, char* out)
{
    return EncodeFloat(value, out);
}

UndoWriter::UndoWriter(UndoSnapshot& snapshot, UndoPieces& pieces)
    : fSnapshot(snapshot)
    , fPieces(pieces)
    , fWindow(fWindowPages.Grow(kWindow, 0) ? fWindowPages.Data() : nullptr)
    , fCapacity(fWindow ? kWindow : 0)
    , fUsed(0)
    , fFailed(!fWindow)
    , fListAt(0)
{
    fSnapshot.Clear();
}

UndoWriter::~UndoWriter() = default;

bool UndoWriter::IsOpen() const
{
    return true;
}

bool UndoWriter::Drain(int32_t count)
{
    size_t taken = 0;
    if (!fSnapshot.Cut(fWindow, size_t(fUsed), false, fPieces, taken))
        return false;
    std::memmove(fWindow, fWindow + taken, size_t(fUsed) - taken);
    fUsed -= static_cast<int32_t>(taken);
    if (fCapacity - fUsed >= count)
        return true;
    // One write larger than the window (a long text): the window grows to hold it.
    int64_t capacity = fCapacity;
    while (capacity - fUsed < count)
        capacity *= 2;
    if (capacity > INT32_MAX)
        return false;
    if (!fWindowPages.Grow(size_t(capacity), size_t(fUsed)))
        return false;
    fWindow = fWindowPages.Data();
    fCapacity = static_cast<int32_t>(capacity);
    return true;
}

int32_t UndoWriter::WriteBytes(const void* data, int32_t count)
{
    if (fFailed || fReading || !data || count <= 0)
        return 0;
    if (fCapacity - fUsed < count && !Drain(count)) {
        fFailed = true;
        fSnapshot.Clear();
        return 0;
    }
    CopyBytes(fWindow + fUsed, data, size_t(count));
    fUsed += count;
    return count;
}

bool UndoWriter::Finish()
{
    size_t taken = 0;
    if (fFailed || !fError.IsEmpty() || GivingWay() || !fSnapshot.Cut(fWindow, size_t(fUsed), true, fPieces, taken)) {
        fSnapshot.Clear();
        return false;
    }
    fUsed = 0;
    return true;
}

std::unique_ptr<RecordRunBranch> UndoWriter::NewBranch() const
{
    auto branch = std::make_unique<UndoBranch>(fPieces);
    branch->fVersion = fVersion;
    branch->fIndent = fIndent;
    return branch;
}

bool UndoWriter::AppendBranch(RecordRunBranch& branch)
{
    auto* part = dynamic_cast<UndoBranch*>(&branch);
    if (part && !part->Failed())
        part->SettleBranch();
    if (!part || part->Failed()) {
        fFailed = true;
        fSnapshot.Clear();
        return false;
    }
    const size_t size = part->ByteCount();
    if (size > gLargestBranch.load(std::memory_order_relaxed))
        gLargestBranch.store(size, std::memory_order_relaxed);
    if (size == 0)
        return true;
    // The window's bytes end a piece where the part begins, as the part's first piece begins
    // there.
    size_t taken = 0;
    if (!fSnapshot.Cut(fWindow, size_t(fUsed), true, fPieces, taken)) {
        fFailed = true;
        fSnapshot.Clear();
        return false;
    }
    fUsed = 0;
    // Adopted, the bytes stay where they lie, held by the block.
    const char* fresh = part->FreshBytes();
    const std::shared_ptr<const UndoPieces::Block> block = AdoptedBytes(*part);
    if (!fSnapshot.KeepSettled(block, fresh, part->Pieces(), fPieces)) {
        fFailed = true;
        fSnapshot.Clear();
        return false;
    }
    return true;
}

std::shared_ptr<const UndoPieces::Block> UndoWriter::AdoptedBytes(UndoBranch& part)
{
    // A part that is mostly new (a whole layer moved, say) gives its new pieces its own memory
    // instead of a copy of megabytes into fresh pages; one that is mostly kept already (an edit
    // of a few points) is copied, so that the little it adds does not hold the memory. Adopted,
    // the part keeps only the pages its new bytes take. A piece the part found new may have
    // been kept meanwhile, by a part before it that wrote the same bytes.
    size_t fresh = 0;
    const char* at = part.FreshBytes();
    for (const UndoSettledPiece& cut : part.Pieces()) {
        if (cut.kept)
            continue;
        if (!fPieces.Holds(at, cut.length, cut.hash))
            fresh += cut.length;
        at += cut.length;
    }
    if (fresh * 2 < PageRounded(part.ByteCount()))
        return nullptr;
    return part.AdoptInto(fPieces);
}

void UndoWriter::MarkRun(int32_t item)
{
    if (fFailed || fReading)
        return;
    const size_t at = fSnapshot.Size() + size_t(fUsed);
    if (item == 0)
        fListAt = at;
    fSnapshot.MarkRun(UndoSnapshot::RunMark { fListAt, item, at });
}

void UndoWriter::WriteIndent()
{
}

void UndoWriter::WriteNumber(unsigned char mark, uint32_t bits)
{
    if (fReading || fFailed)
        return;
    // A record is mostly numbers: they are encoded in place while the window has room.
    if (fCapacity - fUsed >= kMaxNumber) {
        fUsed += Encode(mark, bits, fWindow + fUsed);
        return;
    }
    char bytes[kMaxNumber];
    WriteBytes(bytes, Encode(mark, bits, bytes));
}

void UndoWriter::WriteInt(int32_t value)
{
    WriteNumber(kIntMark, ZigZag(value));
}

void UndoWriter::WriteFloat(float value)
{
    WriteNumber(kFloatMark, FloatCode(value));
}

UndoBranch::UndoBranch(const UndoPieces& pieces)
    : fLookup(pieces)
{
}

bool UndoBranch::IsOpen() const
{
    return true;
}

void UndoBranch::Fail()
{
    // The pieces found stay held until the part goes, on the writer's thread.
    fFailed = true;
    fBytes.Free();
    fFresh = fSize = fCapacity = 0;
}

bool UndoBranch::GrowRoom(size_t count)
{
    if (fSize - fFresh >= kCutAfter)
        Settle(false);
    if (fFailed)
        return false;
    if (fCapacity - fSize >= count)
        return true;
    const size_t capacity = std::max({ fCapacity * 2, fSize + count, fCapacity == 0 ? FirstBranchBytes() : 0 });
    if (!fBytes.Grow(capacity, fSize)) {
        Fail();
        return false;
    }
    fCapacity = fBytes.Capacity();
    return true;
}

void UndoBranch::Settle(bool last)
{
    if (fFailed)
        return;
    char* bytes = fBytes.Data();
    size_t at = fFresh;
    try {
        while (at < fSize) {
            const size_t length = UndoSnapshot::NextCut(bytes + at, fSize - at, last);
            if (length == 0)
                break;
            const uint64_t hash = UndoSnapshot::PieceHash(bytes + at, length);
            std::shared_ptr<const UndoPieces::Piece> kept = fLookup.Find(bytes + at, length, hash);
            if (!kept) {
                // New bytes follow those kept before them, where kept pieces went from between.
                if (at != fFresh)
                    std::memmove(bytes + fFresh, bytes + at, length);
                fFresh += length;
            }
            fPieces.push_back(UndoSettledPiece { length, hash, std::move(kept) });
            at += length;
            fCut += length;
        }
    } catch (const std::bad_alloc&) {
        Fail();
        return;
    }
    if (at != fFresh)
        std::memmove(bytes + fFresh, bytes + at, fSize - at);
    fSize = fFresh + (fSize - at);
}

int32_t UndoBranch::WriteBytes(const void* data, int32_t count)
{
    if (fReading || !data || count <= 0 || !MakeRoom(size_t(count)))
        return 0;
    CopyBytes(fBytes.Data() + fSize, data, size_t(count));
    fSize += size_t(count);
    return count;
}

void UndoBranch::WriteIndent()
{
}

std::shared_ptr<const UndoPieces::Block> UndoBranch::AdoptInto(UndoPieces& pieces)
{
    // The level counts the memory its pieces lie in: the room past the new bytes goes.
    fBytes.Trim(fFresh);
    fCapacity = fBytes.Capacity();
    if (fFresh == 0)
        return nullptr;
    std::shared_ptr<const UndoPieces::Block> block = pieces.Adopt(fBytes);
    if (block)
        fSize = fCapacity = 0;
    return block;
}

void UndoBranch::SettleBranch()
{
    Settle(true);
}

void UndoBranch::WriteInt(int32_t value)
{
    if (!fReading && MakeRoom(kMaxNumber))
        fSize += size_t(EncodeInt(value, fBytes.Data() + fSize));
}

void UndoBranch::WriteFloat(float value)
{
    if (!fReading && MakeRoom(kMaxNumber))
        fSize += size_t(EncodeFloat(value, fBytes.Data() + fSize));
}

UndoReader::~UndoReader() = default;

bool UndoReader::Start(const UndoSnapshot& snapshot)
{
    return StartRun(snapshot, 0, int64_t(snapshot.Size()));
}

bool UndoReader::StartRun(const UndoSnapshot& snapshot, int64_t from, int64_t to)
{
    Finish();
    if (from < 0 || from > to || to > int64_t(snapshot.Size()))
        return false;
    if (!fWindowPages.Grow(kWindow, 0))
        return false;
    fWindow = fWindowPages.Data();
    fCapacity = kWindow;
    fSource = &snapshot;
    fStart = from;
    fEnd = to;
    JumpTo(from);
    return true;
}

void UndoReader::Finish()
{
    fWindowPages.Free();
    fWindow = nullptr;
    fCapacity = 0;
    fLength = 0;
    fPosition = 0;
    fSource = nullptr;
    fStart = 0;
    fEnd = 0;
    fNextPiece = 0;
    fPieceStart = 0;
    fBase = 0;
    fMarkAt = 0;
    fMarked = false;
}

bool UndoReader::IsOpen() const
{
    return fSource != nullptr;
}

void UndoReader::Close()
{
    Finish();
}

bool UndoReader::MoreToCome() const
{
    return fSource && fNextPiece < fSource->PieceCount() && fBase + fLength < fEnd;
}

void UndoReader::JumpTo(int64_t target)
{
    fLength = 0;
    fPosition = 0;
    fBase = target;
    if (target < fPieceStart) {
        fNextPiece = 0;
        fPieceStart = 0;
    }
    while (fNextPiece < fSource->PieceCount() && fPieceStart + int64_t(fSource->PieceSize(fNextPiece)) <= target) {
        fPieceStart += int64_t(fSource->PieceSize(fNextPiece));
        fNextPiece++;
    }
    Fill(kAhead);
}

void UndoReader::Fill(int32_t ahead)
{
    if (!fWindow || fLength - fPosition >= ahead || !MoreToCome())
        return;
    // What was read goes, unless a saved position may come back to it.
    const int32_t keep = fMarked ? static_cast<int32_t>(std::clamp<int64_t>(fMarkAt - fBase, 0, fPosition)) : fPosition;
    if (keep > 0) {
        std::memmove(fWindow, fWindow + keep, size_t(fLength - keep));
        fLength -= keep;
        fPosition -= keep;
        fBase += keep;
    }
    // Twice what is asked for, so that the bytes left are moved to the front once per so much
    // read, not once per piece.
    const int64_t wanted = std::max<int64_t>(int64_t(ahead), 2 * int64_t(kAhead));
    while (fLength - fPosition < wanted && MoreToCome()) {
        // The piece from where the window ends, up to the end of what is read.
        const auto size = int64_t(fSource->PieceSize(fNextPiece));
        const int64_t offset = fBase + fLength - fPieceStart;
        const int64_t count = std::min(size - offset, fEnd - (fBase + fLength));
        const int64_t needed = int64_t(fLength) + count + 2;
        if (needed > fCapacity) {
            int64_t capacity = std::max<int64_t>(int64_t(fCapacity) * 2, needed);
            if (capacity > INT32_MAX)
                return;
            if (!fWindowPages.Grow(size_t(capacity), size_t(fLength)))
                return;
            fWindow = fWindowPages.Data();
            fCapacity = static_cast<int32_t>(capacity);
        }
        std::memcpy(fWindow + fLength, fSource->PieceData(fNextPiece) + offset, size_t(count));
        fLength += static_cast<int32_t>(count);
        if (offset + count == size) {
            fPieceStart += size;
            fNextPiece++;
        }
    }
}

void UndoReader::FillPast(char a, char b, int32_t from)
{
    int32_t scanned = from;
    for (;;) {
        for (int32_t at = fPosition + scanned; at < fLength; at++) {
            if (fWindow[at] == a || fWindow[at] == b)
                return;
        }
        scanned = std::max(fLength - fPosition, scanned);
        if (!MoreToCome())
            return;
        const int32_t before = fLength - fPosition;
        // Doubling, so that a long text is moved a few times, not once per piece.
        Fill(int32_t(std::min<int64_t>(int64_t(before) * 2 + kAhead, INT32_MAX / 2)));
        if (fLength - fPosition == before)
            return;
    }
}

void UndoReader::Rewind()
{
    if (fSource)
        JumpTo(fStart);
}

void UndoReader::MoveTo(int64_t target)
{
    target = std::clamp(target, fStart, fEnd);
    // A saved position keeps the bytes from it in the window; else what lies between is skipped.
    const int64_t keepFrom = fMarked ? std::clamp(fMarkAt, fStart, target) : target;
    if (keepFrom < fBase || target > fBase + fLength)
        JumpTo(keepFrom);
    if (target > fBase + fLength) {
        fPosition = fLength;
        Fill(static_cast<int32_t>(std::min<int64_t>(target - (fBase + fPosition), INT32_MAX / 2)));
    }
    fPosition = static_cast<int32_t>(std::min<int64_t>(target - fBase, fLength));
}

int32_t UndoReader::Size()
{
    return fSource ? static_cast<int32_t>(fEnd) : 0;
}

int32_t UndoReader::Position()
{
    return fSource ? static_cast<int32_t>(fBase + fPosition) : 0;
}

void UndoReader::Seek(int32_t offset)
{
    if (!fSource || fEnd == fStart)
        return;
    // As on the whole text: at or past the end lands on the last byte.
    MoveTo(std::clamp<int64_t>(offset, fStart, fEnd - 1));
}

bool UndoReader::AtEnd()
{
    Fill(1);
    return Window().AtEnd();
}

void UndoReader::SavePosition()
{
    if (!fSource)
        return;
    fMarkAt = fBase + fPosition;
    fMarked = true;
}

void UndoReader::RestorePosition()
{
    if (!fSource)
        return;
    MoveTo(fMarked ? fMarkAt : 0);
}

int32_t UndoReader::ReadBytes(void* buffer, int32_t count)
{
    Fill(count);
    return Window().Read(buffer, count);
}

bool UndoReader::SkipLine()
{
    FillPast('\r', '\n', 0);
    return Window().SkipLine();
}

bool UndoReader::SkipPast(char c)
{
    FillPast(c, c, 0);
    return Window().SkipPast(c);
}

bool UndoReader::ReadChar(char& c)
{
    Fill(1);
    return Window().ReadChar(c);
}

void UndoReader::SkipBlank()
{
    Fill(kAhead);
    for (;;) {
        while (fPosition < fLength && IsScanSpace(fWindow[fPosition]))
            fPosition++;
        if (fPosition < fLength)
            break;
        // All white space to the window's end: the window moves on, unless nothing more comes.
        Fill(kAhead);
        if (fPosition == fLength)
            return;
    }
    // Only a long stretch of white space uses up what the first fill brought in.
    if (fLength - fPosition < kAhead / 2)
        Fill(kAhead);
}

bool UndoReader::ReadQuoted(QV_String& text)
{
    SkipBlank();
    if (fPosition < fLength && fWindow[fPosition] == '"') {
        // Up to the closing quote and the byte after each quote, which tells a doubled quote of
        // the text from the closing one.
        int32_t from = 1;
        for (;;) {
            FillPast('"', '"', from);
            const void* quote = std::memchr(fWindow + fPosition + from, '"', size_t(fLength - fPosition - from));
            if (!quote)
                break;
            const int32_t at = int32_t(static_cast<const char*>(quote) - (fWindow + fPosition));
            Fill(at + 2);
            if (fLength - fPosition < at + 2 || fWindow[fPosition + at + 1] != '"')
                break;
            from = at + 2;
        }
    }
    const char* quoted = nullptr;
    int32_t size = 0;
    if (!Window().TakeQuoted(quoted, size))
        return false;
    StoreQuotedText(quoted, size, text);
    return true;
}

bool UndoReader::ReadLine(int32_t max, char* buffer)
{
    FillPast('\r', '\n', 0);
    return Window().ReadLine(max, buffer);
}

UndoReader::Token UndoReader::TakeNumber(uint32_t& bits)
{
    Fill(kAhead);
    int32_t at = fPosition;
    while (at < fLength && IsScanSpace(fWindow[at]))
        at++;
    if (fLength - at < kMaxNumber) {
        // White space up to the window's edge: past it, however long.
        SkipBlank();
        at = fPosition;
    }
    if (at >= fLength)
        return Token::kNone;
    const auto mark = static_cast<unsigned char>(fWindow[at]);
    if (mark <= kIntMark)
        return Token::kNone;
    const Token token = mark <= kFloatMark ? Token::kInt : Token::kFloat;
    const int32_t n = mark - (token == Token::kInt ? kIntMark : kFloatMark);
    if (fLength - at < n + 1)
        return Token::kNone;
    bits = 0;
    for (int32_t i = n; i >= 1; i--)
        bits = (bits << 7) | (static_cast<unsigned char>(fWindow[at + i]) & 0x7F);
    fPosition = at + n + 1;
    if (token == Token::kInt)
        bits = static_cast<uint32_t>(UnZigZag(bits));
    else
        bits = Reversed(bits);
    return token;
}

bool UndoReader::ReadInt(int32_t& value)
{
    uint32_t bits;
    switch (TakeNumber(bits)) {
    case Token::kInt:
        value = static_cast<int32_t>(bits);
        return true;
    case Token::kFloat: {
        // As its text reads: a whole number, or nothing an integer could be.
        char text[64];
        FormatStoredFloat(text, FloatOf(bits));
        const char* end = nullptr;
        int32_t parsed;
        if (!ParseInt32Prefix(text, parsed, &end) || *end != 0)
            return false;
        value = parsed;
        return true;
    }
    case Token::kNone:
        break;
    }
    return Window().ReadInt(value, fScratch);
}

bool UndoReader::ReadFloat(float& value)
{
    uint32_t bits;
    switch (TakeNumber(bits)) {
    case Token::kInt:
        value = static_cast<float>(static_cast<int32_t>(bits));
        return true;
    case Token::kFloat:
        value = FloatOf(bits);
        return true;
    case Token::kNone:
        break;
    }
    return Window().ReadFloat(value, fScratch);
}

UndoReader::WordRead UndoReader::CollectNumberWord()
{
    uint32_t bits;
    const Token token = TakeNumber(bits);
    if (token == Token::kNone)
        return WordRead::kNoNumber;
    int32_t n = token == Token::kInt ? FormatInt32(fScratch, static_cast<int32_t>(bits))
                                     : FormatStoredFloat(fScratch, FloatOf(bits));
    // What follows the number without a space belongs to the same word.
    while (fPosition < fLength && n < 255 && !IsScanSpace(fWindow[fPosition]))
        fScratch[n++] = fWindow[fPosition++];
    fScratch[n] = 0;
    return n == 255 && fPosition < fLength ? WordRead::kFailed : WordRead::kRead;
}

bool UndoReader::NextWord(const char*& word, int32_t& length)
{
    switch (CollectNumberWord()) {
    case WordRead::kNoNumber:
        // Straight from the window, filled by the look for a number that came first: the
        // keywords of every channel record pass through here.
        return Window().TakeWord(word, length);
    case WordRead::kFailed:
        return false;
    case WordRead::kRead:
        break;
    }
    word = fScratch;
    length = static_cast<int32_t>(std::strlen(fScratch));
    return true;
}

bool UndoReader::ReadBool(bool& value)
{
    const char* word = nullptr;
    int32_t length = 0;
    if (!NextWord(word, length))
        return false;
    return WordAsBool(word, length, value);
}

bool UndoReader::ReadWord(int32_t max, char* buffer)
{
    if (!buffer || max <= 0)
        return false;
    const char* word = nullptr;
    int32_t length = 0;
    if (!NextWord(word, length))
        return false;
    const int32_t kept = std::min(length, max - 1);
    std::memcpy(buffer, word, size_t(kept));
    buffer[kept] = 0;
    return true;
}

bool UndoReader::SplitRuns(int32_t count, std::vector<RecordRun>& runs)
{
    runs.clear();
    if (!fSource)
        return false;
    // The list starts at its first record: past the line end of the count before it.
    Fill(kAhead);
    int32_t at = fPosition;
    while (at < fLength && IsScanSpace(fWindow[at]))
        at++;
    const std::vector<UndoSnapshot::RunMark> marks = fSource->RunsFrom(size_t(fBase + at));
    if (marks.size() < 3 || marks.front().item != 0 || marks.back().item != count
        || int64_t(marks.back().at) > fEnd)
        return false;
    for (size_t i = 1; i < marks.size(); i++) {
        if (marks[i].item <= marks[i - 1].item || marks[i].at < marks[i - 1].at)
            return false;
    }
    try {
        for (size_t i = 0; i + 1 < marks.size(); i++) {
            auto reader = std::make_unique<UndoReader>();
            reader->fVersion = fVersion;
            if (!reader->StartRun(*fSource, int64_t(marks[i].at), int64_t(marks[i + 1].at))) {
                runs.clear();
                return false;
            }
            runs.push_back(RecordRun { marks[i].item, std::move(reader) });
        }
    } catch (const std::bad_alloc&) {
        runs.clear();
        return false;
    }
    MoveTo(int64_t(marks.back().at));
    return true;
}
