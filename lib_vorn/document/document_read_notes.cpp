/*
 * Collects the notes of one document read. A thread-local pointer leads to the innermost
 * DocumentReadNotes, so readers that hold only a stream can add to it, and with none installed the
 * free functions do nothing. Texts then builds one sentence for each kind.
 */
#include "document_read_notes.h"

#include "qv_iostream.h"

namespace {

thread_local DocumentReadNotes* gCurrent = nullptr;

} // namespace

// Notes nest: the object installed before is held in fOuter and comes back on destruction, so they
// must be destroyed in reverse order, on the thread that made them.
DocumentReadNotes::DocumentReadNotes(const std::string& fileName)
    : fFileName(fileName)
    , fOuter(gCurrent)
{
    gCurrent = this;
}

DocumentReadNotes::~DocumentReadNotes()
{
    gCurrent = fOuter;
}

DocumentReadNotes* DocumentReadNotes::Current()
{
    return gCurrent;
}

// False means the kind is new and nothing was recorded; the caller still has to Add it.
bool DocumentReadNotes::CountAgain(const std::string& kind)
{
    for (Kind& known : fKinds) {
        if (known.kind == kind) {
            known.more++;
            return true;
        }
    }
    return false;
}

void DocumentReadNotes::Add(const std::string& kind, int32_t line, const std::string& what)
{
    if (!CountAgain(kind))
        fKinds.push_back({ kind, line, what, 0 });
}

int32_t DocumentReadNotes::LineToName(QV_IoStream* stream)
{
    return stream->IsFile() ? stream->LineNumber() : 0;
}

int32_t DocumentReadNotes::LineOf(QV_IoStream* stream, const void* item) const
{
    const auto found = fPositions.find(item);
    if (found == fPositions.end() || !stream->IsFile())
        return 0;
    // The line is counted at the stream's current position, so the stream moves to the item and
    // then back.
    const int32_t kept = stream->Position();
    stream->Seek(found->second);
    const int32_t line = stream->LineNumber();
    stream->Seek(kept);
    return line;
}

std::vector<std::string> DocumentReadNotes::Texts() const
{
    std::vector<std::string> texts;
    for (const Kind& kind : fKinds) {
        std::string text = "Read note";
        if (kind.line > 0)
            text += " at line " + std::to_string(kind.line);
        if (!fFileName.empty())
            text += " of \"" + fFileName + "\"";
        text += ": " + kind.what;
        // The first note is not in the count: three of a kind end with "(and 2 more like it)".
        if (kind.more > 0)
            text += " (and " + std::to_string(kind.more) + " more like it)";
        text += ".";
        texts.push_back(text);
    }
    return texts;
}

void NoteDocumentRead(QV_IoStream* stream, const std::string& kind, const std::string& what)
{
    // Finding a line rereads the stream: only the first of a kind needs one.
    DocumentReadNotes* notes = DocumentReadNotes::Current();
    if (notes && !notes->CountAgain(kind))
        notes->Add(kind, DocumentReadNotes::LineToName(stream), what);
}

void NoteDocumentReadAt(QV_IoStream* stream, int32_t line, const std::string& kind, const std::string& what)
{
    if (DocumentReadNotes* notes = DocumentReadNotes::Current())
        notes->Add(kind, stream->IsFile() ? line : 0, what);
}

void NoteDocumentReadFrom(QV_IoStream* stream, int32_t position, const std::string& kind, const std::string& what)
{
    DocumentReadNotes* notes = DocumentReadNotes::Current();
    // A repeat counted here never reaches Add, so it is neither counted twice nor costs a line
    // search.
    if (notes && !notes->CountAgain(kind))
        notes->Add(kind, stream->IsFile() ? stream->LineNumberAt(position) : 0, what);
}

void RememberReadLine(QV_IoStream* stream, const void* item)
{
    if (DocumentReadNotes* notes = DocumentReadNotes::Current())
        notes->Remember(item, stream->Position());
}
