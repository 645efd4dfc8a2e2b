#include "file_snapshot.h"

#include <algorithm>
#include <cstring>

#include "document_copy.h"
#include "undo_stream.h"
#include "vorndoc.h"

namespace {

// A line's indentation: the marker, then the number of TABs (1 to 127) with the top bit set.
// The marker never occurs in UTF-8 text, and no number's bits use it.
constexpr unsigned char kIndentMark = 0xC0;
constexpr int32_t kMostTabsAMark = 0x7F;

void WriteIndentMarks(QV_IoStream* stream)
{
    for (int32_t left = stream->fIndent; left > 0; left -= kMostTabsAMark) {
        const char mark[2] = { static_cast<char>(kIndentMark), static_cast<char>(0x80 | std::min(left, kMostTabsAMark)) };
        stream->WriteBytes(mark, 2);
    }
}

// The records write what they write to a file (IsFile: shapes that draw nothing left out, no
// state of the editor's own), in the compact form.
class FileFormBranch : public UndoBranch {
public:
    using UndoBranch::UndoBranch;
    bool IsFile() const override { return true; }
    void WriteIndent() override { WriteIndentMarks(this); }
};

class FileFormWriter : public UndoWriter {
public:
    FileFormWriter(UndoSnapshot& snapshot, UndoPieces& pieces)
        : UndoWriter(snapshot, pieces)
        , fLookup(pieces)
    {
    }
    bool IsFile() const override { return true; }
    void WriteIndent() override { WriteIndentMarks(this); }
    std::unique_ptr<RecordRunBranch> NewBranch() const override
    {
        auto branch = std::make_unique<FileFormBranch>(fLookup);
        branch->fVersion = fVersion;
        branch->fIndent = fIndent;
        return branch;
    }

private:
    const UndoPieces& fLookup;
};

// The compact form turned into the file's text as it goes through, a window at a time: numbers
// as their text, indentation as TABs, everything between quotes as it stands.
class FileText {
public:
    FileText(QV_IoStream* file, const std::function<void()>& between)
        : fFile(file)
        , fBetween(between)
    {
    }
    void Take(const char* data, size_t size)
    {
        for (size_t i = 0; i < size; i++) {
            const char c = data[i];
            if (fPending > 0) {
                fHeld[fHeldCount++] = c;
                if (fHeldCount == fPending)
                    PutHeld();
                continue;
            }
            const auto byte = static_cast<unsigned char>(c);
            if (!fQuoted) {
                const int32_t held = byte == kIndentMark ? 2 : UndoNumberSize(byte);
                if (held > 0) {
                    fHeld[0] = c;
                    fHeldCount = 1;
                    fPending = held;
                    continue;
                }
            }
            // A quote inside a text is written twice: the text goes on past the pair.
            if (c == '"')
                fQuoted = !fQuoted;
            if (fUsed == kWindow)
                Flush();
            fOut[fUsed++] = c;
        }
    }
    void Flush()
    {
        if (fUsed > 0)
            fFile->WriteBytes(fOut, fUsed);
        fUsed = 0;
        if (fBetween)
            fBetween();
    }

private:
    static constexpr int32_t kWindow = 64 << 10;
    // Room for a number's text or a mark's TABs.
    static constexpr int32_t kMostPut = 128;

    void PutHeld()
    {
        if (fUsed > kWindow - kMostPut)
            Flush();
        if (static_cast<unsigned char>(fHeld[0]) == kIndentMark) {
            const int32_t tabs = static_cast<unsigned char>(fHeld[1]) & kMostTabsAMark;
            std::memset(fOut + fUsed, '\t', size_t(tabs));
            fUsed += tabs;
        } else {
            fUsed += UndoNumberText(fHeld, fOut + fUsed);
        }
        fPending = 0;
        fHeldCount = 0;
    }

    QV_IoStream* fFile;
    const std::function<void()>& fBetween;
    char fOut[kWindow];
    int32_t fUsed = 0;
    bool fQuoted = false;
    // A number or mark read in part (its bytes may lie in two pieces): its bytes so far, of fPending.
    char fHeld[8] = {};
    int32_t fHeldCount = 0;
    int32_t fPending = 0;
};

} // namespace

FileSnapshot::FileSnapshot()
    : fPieces(std::make_unique<UndoPieces>())
{
}

FileSnapshot::~FileSnapshot() = default;

bool FileSnapshot::Take(VornDoc* source, const char* comment, const std::atomic<bool>* giveWay)
{
    fSnapshot.Clear();
    fFailure.clear();
    if (!source)
        return false;
    FileFormWriter writer(fSnapshot, *fPieces);
    writer.GiveWayWhen(giveWay);
    source->Write(comment, &writer);
    if (!FinishSnapshot(writer, giveWay, fFailure)) {
        fSnapshot.Clear();
        return false;
    }
    return true;
}

bool FileSnapshot::Write(QV_IoStream* file, std::string& reason, const std::function<void()>& between) const
{
    reason.clear();
    if (fSnapshot.IsEmpty()) {
        reason = "there was nothing to write";
        return false;
    }
    // On the heap: the window is larger than a thread's stack may like.
    auto text = std::make_unique<FileText>(file, between);
    for (size_t i = 0; i < fSnapshot.PieceCount(); i++)
        text->Take(fSnapshot.PieceData(i), fSnapshot.PieceSize(i));
    text->Flush();
    reason = file->fError.CString();
    return reason.empty();
}
