#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QV_IoStream;

// What a document read kept in range or left out of a file that still opens. Each kind of note
// is said once, at the first line that needs it, with the count of the other lines: a file with
// a thousand keys of one bad code says one line, not a thousand.
//
// VornDoc::Read installs one for its thread while it reads a file; the record readers, which see
// only the stream, add to the one installed, and say nothing while none is (undo, copies).
class DocumentReadNotes {
public:
    // fileName names the file in the notes ("" for none).
    explicit DocumentReadNotes(const std::string& fileName);
    ~DocumentReadNotes();
    DocumentReadNotes(const DocumentReadNotes&) = delete;
    DocumentReadNotes& operator=(const DocumentReadNotes&) = delete;

    // The notes of the read on this thread, or null.
    static DocumentReadNotes* Current();

    // Adds "WHAT" said at the line (0: no line is named) under the kind: the first of a kind is
    // kept, the later ones counted.
    void Add(const std::string& kind, int32_t line, const std::string& what);
    // Counts one more of the kind when it was said already: its line need not be found.
    bool CountAgain(const std::string& kind);
    // The line of the stream to name: the converter's text of an older file has lines of its own,
    // which name nothing in the file.
    static int32_t LineToName(QV_IoStream* stream);

    // Where a reader read something that is judged only once the document is whole (a layer's
    // parent bone, a shape's style name): the position in the stream, and from it the line to
    // name (0 for none). Lines are counted only for the few items said.
    void Remember(const void* item, int32_t position) { fPositions[item] = position; }
    int32_t LineOf(QV_IoStream* stream, const void* item) const;

    // "Read note at line L of "NAME": WHAT.", one per kind in the order first said.
    std::vector<std::string> Texts() const;

private:
    struct Kind {
        std::string kind;
        int32_t line;
        std::string what;
        int32_t more;
    };
    std::string fFileName;
    std::vector<Kind> fKinds;
    std::map<const void*, int32_t> fPositions;
    DocumentReadNotes* fOuter;
};

// Adds to the notes of the read on this thread, if any, at the stream's line.
void NoteDocumentRead(QV_IoStream* stream, const std::string& kind, const std::string& what);
// The same at the line given, when the stream is a file's.
void NoteDocumentReadAt(QV_IoStream* stream, int32_t line, const std::string& kind, const std::string& what);
// The same at the line of the stream's position given, counted only for the first of its kind.
void NoteDocumentReadFrom(QV_IoStream* stream, int32_t position, const std::string& kind, const std::string& what);
// Remembers the stream's line for the item in the notes of the read on this thread, if any.
void RememberReadLine(QV_IoStream* stream, const void* item);
