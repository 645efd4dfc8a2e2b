#pragma once

#include <cstdint>
#include <string>

class VornDoc;

// A document's saved form held in memory (as undo keeps its levels), from which any number of
// private copies can be read, each on whatever thread will use it.
class DocumentSnapshot {
public:
    // Saves the document, with the comment a file of it would have; false when it cannot be
    // written to memory.
    bool Take(VornDoc* source, const char* comment = "temp file - render animation");
    // A new document read from the saved form, at the source's path and current frame; null when
    // the form cannot be read back. Safe to call from several threads at once.
    VornDoc* Read() const;
    // The saved form's size in bytes.
    int64_t Bytes() const { return int64_t(fText.size()); }
    // The saved form itself, as a memory stream holds it: a file's, with what only copies in
    // memory keep (read it back through a memory stream).
    const std::string& Text() const { return fText; }

private:
    std::string fText;
    std::string fPath;
    int32_t fFrame = 0;
};

// A private copy of the document made through a memory stream, for a render that must not see
// later edits; null when the copy cannot be read back.
VornDoc* CopyDocument(VornDoc* source);
