#include "file_snapshot.h"

#include <algorithm>
#include <cstring>

#include "document_copy.h"
#include "record_runs.h"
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

// The compact form into parts packed as they fill: what the writer and its branches share.
class PackedText {
public:
    void Bytes(const void* data, int32_t count)
    {
        if (!fParts.Put(static_cast<const char*>(data), size_t(count)))
            fFailed = true;
    }
    void Int(int32_t value)
    {
        if (char* room = Number())
            fParts.Wrote(size_t(UndoIntBytes(value, room)));
    }
    void Float(float value)
    {
        if (char* room = Number())
            fParts.Wrote(size_t(UndoFloatBytes(value, room)));
    }
    bool Failed() const { return fFailed || fParts.Failed(); }
    PackedParts& Parts() { return fParts; }

private:
    char* Number()
    {
        char* room = fParts.Room(size_t(kMostUndoNumberBytes));
        fFailed = fFailed || !room;
        return room;
    }

    PackedParts fParts;
    bool fFailed = false;
};

// The records write what they write to a file (IsFile: shapes that draw nothing left out, no
// state of the editor's own), in the compact form; the same for a branch and the whole run.
template <class Stream>
class FileFormWrites : public Stream {
public:
    bool IsFile() const override { return true; }
    bool IsOpen() const override { return true; }
    int32_t WriteBytes(const void* data, int32_t count) override
    {
        if (this->fReading || !data || count <= 0)
            return 0;
        fText.Bytes(data, count);
        return fText.Failed() ? 0 : count;
    }
    void WriteIndent() override { WriteIndentMarks(this); }
    void WriteInt(int32_t value) override
    {
        if (!this->fReading)
            fText.Int(value);
    }
    void WriteFloat(float value) override
    {
        if (!this->fReading)
            fText.Float(value);
    }
    PackedParts& Parts() { return fText.Parts(); }

protected:
    PackedText fText;
};

// A branch packs its part on its own thread.
class FileFormBranch : public FileFormWrites<RecordRunBranch> {
public:
    // Packs the rest on the branch's thread; a failure shows in Failed.
    void SettleBranch() override { fText.Parts().Seal(); }
    bool Failed() const { return fText.Failed(); }
};

class FileFormWriter : public FileFormWrites<RecordRunWriter> {
public:
    explicit FileFormWriter(const std::atomic<bool>* giveWay)
        : fGiveWay(giveWay)
    {
    }
    std::unique_ptr<RecordRunBranch> NewBranch() const override
    {
        auto branch = std::make_unique<FileFormBranch>();
        branch->fVersion = fVersion;
        branch->fIndent = fIndent;
        return branch;
    }
    bool AppendBranch(RecordRunBranch& branch) override
    {
        auto* part = dynamic_cast<FileFormBranch*>(&branch);
        if (!part || part->Failed() || !fText.Parts().Append(part->Parts())) {
            fAppendFailed = true;
            return false;
        }
        return true;
    }
    // The file is written in order: runs need no marks.
    void MarkRun(int32_t) override { }
    bool GivingWay() const override { return fGiveWay && fGiveWay->load(std::memory_order_relaxed); }
    // Packs the rest; false when memory ran out on the way, a record written said it failed (its
    // error) or the writing gave way.
    bool Finish()
    {
        return !fText.Failed() && !fAppendFailed && fError.IsEmpty() && !GivingWay() && fText.Parts().Seal();
    }

private:
    bool fAppendFailed = false;
    const std::atomic<bool>* fGiveWay;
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

FileSnapshot::FileSnapshot() = default;

FileSnapshot::~FileSnapshot() = default;

bool FileSnapshot::Take(VornDoc* source, const char* comment, const std::atomic<bool>* giveWay)
{
    fParts.Clear();
    fFailure.clear();
    if (!source)
        return false;
    FileFormWriter writer(giveWay);
    source->Write(comment, &writer);
    if (!FinishSnapshot(writer.Finish(), writer, giveWay, fFailure))
        return false;
    // Moved whole: the parts' blocks stay where they are.
    return fParts.Append(writer.Parts());
}

bool FileSnapshot::Write(QV_IoStream* file, std::string& reason, const std::function<void()>& between) const
{
    reason.clear();
    if (fParts.Size() == 0) {
        reason = "there was nothing to write";
        return false;
    }
    // On the heap: the window is larger than a thread's stack may like.
    auto text = std::make_unique<FileText>(file, between);
    if (!fParts.Unpack([&text](const char* data, size_t size) { text->Take(data, size); })) {
        reason = "there was not enough memory to unpack it";
        return false;
    }
    text->Flush();
    reason = file->fError.CString();
    return reason.empty();
}
