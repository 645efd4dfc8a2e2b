#pragma once

#include <cstdint>

class QV_IoStream;

// A document this program writes says on its third line that it ends with a line of its own, and
// ends with that line; both are comments, which every reader of the format passes over. A file
// that says so but lacks its end was cut short: the reader says so rather than open what is left.
// A file that does not say so (written before, or by other tools) is read as it always was, but for
// what its own structure shows was cut away: its records, or its layers. Nothing after the end
// mark but blank lines is part of the document.

void WriteDocumentStartMark(QV_IoStream* stream);
void WriteDocumentEndMark(QV_IoStream* stream);

// What a comment line of the document's own level is, once its first word (given) is read; the
// rest of the line is consumed, as skipping it would. kCutMark: the stream ends, without a line
// end, inside what can only be the start of one of the marks. kLayers: the heading every writer
// puts ahead of the layers, with or without any.
enum class CommentMark { kNone, kStart, kEnd, kCutMark, kLayers };
CommentMark ReadCommentMark(QV_IoStream* stream, const char* word);

// Whether the stream says, near its start, that it ends with the end mark. The position is kept.
bool CarriesEndMark(QV_IoStream* stream);

// Whether the stream holds an end mark line anywhere. The position is kept.
bool HoldsEndMark(QV_IoStream* stream);

// Once the end mark's line is read: what follows it but blank lines is said in the read's notes, at
// its first line, as left unread. The position is kept.
void NoteAnythingAfterEndMark(QV_IoStream* stream);

// What a document's own lines show of its end, gathered as its body is read.
struct DocumentEndSigns {
    // The start mark, and the end mark after it.
    bool marked = false;
    bool ended = false;
    // A record stood after the version.
    bool anyRecord = false;
    // The heading every writer puts ahead of the layers, with or without any, stood in it.
    bool layersHeading = false;

    void Saw(CommentMark mark)
    {
        marked = marked || mark == CommentMark::kStart;
        ended = ended || mark == CommentMark::kEnd;
        layersHeading = layersHeading || mark == CommentMark::kLayers;
    }
};

// Once the body's records are read: false, with the stream's error set, when the file's end shows
// it was cut short: it ends inside a line (whatever follows a marked file's end mark aside), a
// marked file lacks its end mark, or nothing but padding follows the header (the stream's
// position afterHeader) and no version was read.
bool BodyEndsWhole(QV_IoStream* stream, const DocumentEndSigns& signs, bool versioned, int32_t afterHeader);

// Once a file that does not say how it ends (written before the end mark was) is read whole, with
// `layers` top-level layers: what its own structure shows was cut away is said, in the read's
// notes, as the older generation's files say it. A file that holds the layers' heading and ends
// whole after it is a document without layers, and nothing is said. False, with the stream's
// error set, when nothing but the header and the version is left: no writer leaves a document so.
bool SayUnmarkedCut(QV_IoStream* stream, int32_t layers, const DocumentEndSigns& signs);

// Sets the stream's error to "Read error at line L of "NAME": the file ends here, before the end
// of the document; it was cut short.", L the stream's last line that holds anything. A text that
// already says where the file ends is kept.
void SayDocumentCut(QV_IoStream* stream);
