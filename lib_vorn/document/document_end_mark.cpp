#include "document_end_mark.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "document_read_notes.h"
#include "qv_iostream.h"
#include "read_error_words.h"
#include "text_scan.h"
#include "trailing_padding.h"

namespace {

constexpr std::string_view kStartMark = "### this document ends with the line: ### end of document";
constexpr std::string_view kEndMark = "### end of document";
constexpr std::string_view kLayersHeading = "### layers";

// The start mark stands on the third line; the lines before it are the header and the version.
constexpr int32_t kStartMarkLine = 3;

std::string_view Trimmed(std::string_view line)
{
    while (!line.empty() && IsScanSpace(static_cast<unsigned char>(line.front())))
        line.remove_prefix(1);
    while (!line.empty()
        && (IsScanSpace(static_cast<unsigned char>(line.back())) || IsPaddingByte(static_cast<unsigned char>(line.back()))))
        line.remove_suffix(1);
    return line;
}

bool IsPrefixOf(std::string_view part, std::string_view whole)
{
    return part.size() < whole.size() && whole.substr(0, part.size()) == part;
}

// The line from the position, without its line end; the position ends past the one CR or LF that
// ends it. Only the first `keep` bytes are kept. false: the stream ended first.
bool ReadRestOfLine(QV_IoStream* stream, std::string& line, size_t keep)
{
    char c;
    while (stream->ReadChar(c)) {
        if (c == '\r' || c == '\n')
            return true;
        if (line.size() < keep)
            line += c;
    }
    return false;
}

} // namespace

void WriteDocumentStartMark(QV_IoStream* stream)
{
    stream->WriteBytes(kStartMark.data(), int32_t(kStartMark.size()));
    stream->WriteNewline();
}

void WriteDocumentEndMark(QV_IoStream* stream)
{
    stream->WriteBytes(kEndMark.data(), int32_t(kEndMark.size()));
    stream->WriteNewline();
}

CommentMark ReadCommentMark(QV_IoStream* stream, const char* word)
{
    std::string line(word);
    // The line is looked at, then skipped as every stream skips a line.
    const int32_t from = stream->Position();
    ReadRestOfLine(stream, line, kStartMark.size() + 1);
    stream->Seek(from);
    const bool ended = stream->SkipLine();
    const std::string_view text = Trimmed(line);
    if (text == kStartMark)
        return CommentMark::kStart;
    if (text == kEndMark)
        return CommentMark::kEnd;
    if (text == kLayersHeading)
        return CommentMark::kLayers;
    // No comment of another kind is a start of the marks but "###" itself, which no writer leaves
    // at the very end of a file. (Whatever padding follows is white space to Trimmed.)
    if (!ended && (IsPrefixOf(text, kStartMark) || IsPrefixOf(text, kEndMark)))
        return CommentMark::kCutMark;
    return CommentMark::kNone;
}

bool CarriesEndMark(QV_IoStream* stream)
{
    const int32_t kept = stream->Position();
    stream->Seek(0);
    char head[1024];
    const int32_t got = stream->ReadBytes(head, int32_t(sizeof head));
    stream->Seek(kept);
    // Lines end in LF, CR LF or CR alone.
    std::string_view rest(head, got > 0 ? size_t(got) : 0);
    for (int32_t number = 1; number < kStartMarkLine; number++) {
        const size_t end = rest.find_first_of("\r\n");
        if (end == std::string_view::npos)
            return false;
        const bool pair = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
        rest.remove_prefix(end + (pair ? 2 : 1));
    }
    return Trimmed(rest.substr(0, rest.find_first_of("\r\n"))) == kStartMark;
}

bool HoldsEndMark(QV_IoStream* stream)
{
    const int32_t kept = stream->Position();
    constexpr int32_t origin = 0;
    const int32_t size = stream->Size();
    constexpr int32_t kChunk = 1 << 16;
    std::string buffer(size_t(kChunk) + kEndMark.size() + 2, '\0');
    bool found = false;
    // Each chunk is read with the bytes before it that could start the mark's line.
    const int32_t overlap = int32_t(kEndMark.size()) + 1;
    for (int32_t from = origin; from < size && !found; from += kChunk) {
        const int32_t start = from > overlap ? from - overlap : 0;
        stream->Seek(start);
        const int32_t got = stream->ReadBytes(buffer.data(), std::min(size - start, kChunk + (from - start)));
        if (got <= 0)
            break;
        const std::string_view bytes(buffer.data(), size_t(got));
        for (size_t at = bytes.find(kEndMark); at != std::string_view::npos && !found;
             at = bytes.find(kEndMark, at + 1)) {
            const bool lineStart = (start == 0 && at == 0) || (at > 0 && (bytes[at - 1] == '\n' || bytes[at - 1] == '\r'));
            const size_t after = at + kEndMark.size();
            const bool lineEnd = after >= bytes.size() || IsScanSpace(static_cast<unsigned char>(bytes[after]))
                || IsPaddingByte(static_cast<unsigned char>(bytes[after]));
            found = lineStart && lineEnd;
        }
    }
    stream->Seek(kept);
    return found;
}

void NoteAnythingAfterEndMark(QV_IoStream* stream)
{
    const int32_t kept = stream->Position();
    const int32_t markLine = stream->LineNumberAt(kept > 0 ? kept - 1 : 0);
    int32_t found = -1;
    char chunk[4096];
    for (int32_t from = kept, got; found < 0 && (got = stream->ReadBytes(chunk, int32_t(sizeof chunk))) > 0;
         from += got) {
        for (int32_t i = 0; i < got && found < 0; i++) {
            const unsigned char c = static_cast<unsigned char>(chunk[i]);
            if (!IsScanSpace(c) && !IsPaddingByte(c))
                found = from + i;
        }
    }
    stream->Seek(kept);
    if (found < 0)
        return;
    NoteDocumentReadFrom(stream, found, "after the end",
        "the document ends with its end mark at line " + std::to_string(markLine)
            + "; what follows it is no part of the document and was not read");
}

bool BodyEndsWhole(QV_IoStream* stream, const DocumentEndSigns& signs, bool versioned, int32_t afterHeader)
{
    // A file cut inside its last line may still read as a whole document that lost the rest.
    // (What follows the end mark was left unread, whole or not.)
    if (!(signs.marked && signs.ended) && stream->IsFile() && EndsInsideALine(stream)) {
        SayReadErrorAtLine(stream, stream->LineNumber(), "the file ends in the middle of this line; it was cut short.");
        return false;
    }
    // Every record read whole, yet the file lacks the end it says it has: layers or styles after
    // the cut are lost. Or the header and nothing after it: the rest was cut away.
    if ((signs.marked && !signs.ended) || (!versioned && OnlyPaddingFrom(stream, afterHeader))) {
        SayDocumentCut(stream);
        return false;
    }
    return true;
}

bool SayUnmarkedCut(QV_IoStream* stream, int32_t layers, const DocumentEndSigns& signs)
{
    if (!signs.anyRecord) {
        SayDocumentCut(stream);
        return false;
    }
    // Every writer heads the layers with their line, layers or none: a file that lacks it ends
    // before them, as surely as a marked file without its end mark. One that holds it and ends
    // whole (its last line ended, or a comment's) is a document without layers: what a cut right
    // after the heading would leave cannot be told from it, and an empty document is common.
    if (layers > 0 || signs.layersHeading)
        return true;
    const int32_t kept = stream->Position();
    stream->Seek(stream->Size());
    const int32_t last = stream->ReadErrorLine();
    stream->Seek(kept);
    NoteDocumentReadAt(stream, last, "no layers",
        "the document ends here, before the line \"### layers\" that every saved document holds ahead of its "
        "layers; this copy was cut short, and opens without them");
    return true;
}

void SayDocumentCut(QV_IoStream* stream)
{
    const char* said = stream->fError.CString();
    if (std::strstr(said, "the file ends") || std::strstr(said, "the file is empty"))
        return;
    const int32_t kept = stream->Position();
    stream->Seek(stream->Size());
    const int32_t line = stream->ReadErrorLine();
    stream->Seek(kept);
    stream->fError = "";
    SayReadErrorAtLine(stream, line, "the file ends here, before the end of the document; it was cut short.");
}
