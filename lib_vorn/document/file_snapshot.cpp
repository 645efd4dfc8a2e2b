#include "file_snapshot.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "document_copy.h"
#include "each_range.h"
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

// Where the making of the file's text stands between two pieces of the compact form: inside a
// quoted text or not, and a number or mark read in part (its bytes may lie in two pieces): its
// bytes so far, of `pending`.
struct TextState {
    bool quoted = false;
    char held[8] = {};
    int32_t heldCount = 0;
    int32_t pending = 0;
};

// How many bytes a number or mark starting with the byte takes, outside quotes; 0 for any other.
int32_t HeldBytes(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte == kIndentMark ? 2 : UndoNumberSize(byte);
}

// What the state comes to after the bytes, their text not made: a pass far cheaper than the
// making, so that the text of the parts after them can be made at once on other threads.
void SkimText(TextState& state, const char* data, size_t size)
{
    for (size_t i = 0; i < size; i++) {
        const char c = data[i];
        if (state.pending > 0) {
            state.held[state.heldCount++] = c;
            if (state.heldCount == state.pending)
                state.pending = state.heldCount = 0;
            continue;
        }
        if (!state.quoted) {
            if (const int32_t held = HeldBytes(c); held > 0) {
                state.held[0] = c;
                state.heldCount = 1;
                state.pending = held;
                continue;
            }
        }
        if (c == '"')
            state.quoted = !state.quoted;
    }
}

// The compact form turned into the file's text as it goes through, a window at a time: numbers
// as their text, indentation as TABs, everything between quotes as it stands.
class FileText {
public:
    using Put = std::function<void(const char*, int32_t)>;

    explicit FileText(Put put)
        : fPut(std::move(put))
    {
    }
    void Take(const char* data, size_t size)
    {
        for (size_t i = 0; i < size; i++) {
            const char c = data[i];
            if (fState.pending > 0) {
                fState.held[fState.heldCount++] = c;
                if (fState.heldCount == fState.pending)
                    PutHeld();
                continue;
            }
            if (!fState.quoted) {
                if (const int32_t held = HeldBytes(c); held > 0) {
                    fState.held[0] = c;
                    fState.heldCount = 1;
                    fState.pending = held;
                    continue;
                }
            }
            // A quote inside a text is written twice: the text goes on past the pair.
            if (c == '"')
                fState.quoted = !fState.quoted;
            if (fUsed == kWindow)
                Flush();
            fOut[fUsed++] = c;
        }
    }
    void Flush()
    {
        if (fUsed > 0)
            fPut(fOut, fUsed);
        fUsed = 0;
    }
    // Where the text stands: set before a piece that does not follow the last one taken.
    TextState& State() { return fState; }

private:
    static constexpr int32_t kWindow = 64 << 10;
    // Room for a number's text or a mark's TABs.
    static constexpr int32_t kMostPut = 128;

    void PutHeld()
    {
        if (fUsed > kWindow - kMostPut)
            Flush();
        if (static_cast<unsigned char>(fState.held[0]) == kIndentMark) {
            const int32_t tabs = static_cast<unsigned char>(fState.held[1]) & kMostTabsAMark;
            std::memset(fOut + fUsed, '\t', size_t(tabs));
            fUsed += tabs;
        } else {
            fUsed += UndoNumberText(fState.held, fOut + fUsed);
        }
        fState.pending = 0;
        fState.heldCount = 0;
    }

    Put fPut;
    char fOut[kWindow];
    int32_t fUsed = 0;
    TextState fState;
};

// A part of the file made on a thread of its own: the part unpacked, and its text.
struct TextRun {
    std::unique_ptr<char[]> unpacked;
    std::string text;
    std::unique_ptr<FileText> maker;
    bool made = false;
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

bool FileSnapshot::Write(QV_IoStream* file, std::string& reason, const std::function<void()>& between, int32_t runs,
    const std::atomic<bool>* stop) const
{
    reason.clear();
    if (fParts.Size() == 0) {
        reason = "there was nothing to write";
        return false;
    }
    const bool whole = runs > 1 && fParts.PartCount() > 1 ? WriteInRuns(file, runs, between, stop)
                                                           : WriteInOrder(file, between, stop);
    if (!whole) {
        reason = stop && stop->load() ? "its writing was stopped" : "there was not enough memory to unpack it";
        return false;
    }
    reason = file->fError.CString();
    return reason.empty();
}

bool FileSnapshot::WriteInOrder(QV_IoStream* file, const std::function<void()>& between, const std::atomic<bool>* stop) const
{
    // On the heap: the window is larger than a thread's stack may like.
    auto text = std::make_unique<FileText>([file, &between](const char* data, int32_t size) {
        file->WriteBytes(data, size);
        if (between)
            between();
    });
    if (!fParts.Unpack([&text](const char* data, size_t size) { text->Take(data, size); }, stop))
        return false;
    text->Flush();
    return true;
}

bool FileSnapshot::WriteInRuns(
    QV_IoStream* file, int32_t runs, const std::function<void()>& between, const std::atomic<bool>* stop) const
{
    std::vector<TextRun> made;
    try {
        made.resize(size_t(runs));
        for (TextRun& run : made) {
            run.unpacked.reset(new char[PackedParts::kPartBytes]);
            run.maker = std::make_unique<FileText>([&run](const char* data, int32_t size) { run.text.append(data, size_t(size)); });
        }
    } catch (const std::bad_alloc&) {
        return WriteInOrder(file, between, stop);
    }
    // The state each part starts in follows from the parts before it, skimmed in order.
    TextState carried;
    std::vector<TextState> starts(made.size());
    const size_t parts = fParts.PartCount();
    for (size_t first = 0; first < parts; first += made.size()) {
        if (stop && stop->load(std::memory_order_relaxed))
            return false;
        const auto count = int32_t(std::min(made.size(), parts - first));
        bool unpacked = ForEachRun(count, [&](int32_t run) {
            made[size_t(run)].made = fParts.UnpackPart(first + size_t(run), made[size_t(run)].unpacked.get());
        });
        for (int32_t run = 0; run < count; run++) {
            unpacked = unpacked && made[size_t(run)].made;
            starts[size_t(run)] = carried;
            SkimText(carried, made[size_t(run)].unpacked.get(), fParts.PartSize(first + size_t(run)));
        }
        if (!unpacked)
            return false;
        const bool ran = ForEachRun(count, [&](int32_t run) {
            TextRun& part = made[size_t(run)];
            part.text.clear();
            part.maker->State() = starts[size_t(run)];
            try {
                part.maker->Take(part.unpacked.get(), fParts.PartSize(first + size_t(run)));
                part.maker->Flush();
                part.made = true;
            } catch (const std::bad_alloc&) {
                part.made = false;
            }
        });
        for (int32_t run = 0; run < count; run++) {
            if (!ran || !made[size_t(run)].made)
                return false;
            file->WriteBytes(made[size_t(run)].text.data(), int32_t(made[size_t(run)].text.size()));
        }
        if (between)
            between();
    }
    return true;
}
