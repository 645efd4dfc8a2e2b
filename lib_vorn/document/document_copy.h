#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "undo_snapshot.h"

class VornDoc;

// A whole document kept in memory in the undo levels' compact form (binary numbers, no
// indentation), from which any number of private copies can be read, each on whatever thread will
// use it. Taking it is the only work done on the document's thread: a copy, an export is then
// made from the snapshot elsewhere (a file, from a FileSnapshot).
class DocumentSnapshot {
public:
    DocumentSnapshot();
    ~DocumentSnapshot();
    DocumentSnapshot(const DocumentSnapshot&) = delete;
    DocumentSnapshot& operator=(const DocumentSnapshot&) = delete;

    // Keeps the document as it stands (at its current frame, which it is left at); false,
    // holding nothing, when memory runs out, when the document holds a value its reader would
    // refuse (VornDoc::WriteAsItStands), or when `giveWay` (set on any thread) asked the taking
    // to stop. The document must not change meanwhile; taken on another thread, it is
    // read there alone.
    bool Take(VornDoc* source, const std::atomic<bool>* giveWay = nullptr);
    // A new document read from the snapshot, at the source's path and current frame; null when
    // it cannot be read back. Safe to call from several threads at once.
    VornDoc* Read() const;
    // Why the last Take failed, in a person's words ("" after one that was taken or gave way).
    const std::string& Failure() const { return fFailure; }
    // The snapshot's size in bytes.
    int64_t Bytes() const { return int64_t(fSnapshot.Size()); }

private:
    // The snapshot's own: its pieces are not counted against any document's undo history.
    std::unique_ptr<UndoPieces> fPieces;
    UndoSnapshot fSnapshot;
    std::string fFailure;
    std::string fPath;
    int32_t fFrame = 0;
};

class QV_IoStream;

// Ends the writing of a snapshot, whose writer said whether it `finished` whole: true when it was
// taken whole; otherwise false, with why in a person's words in `failure` ("" when it gave way to
// `giveWay`, which is no failure).
bool FinishSnapshot(bool finished, const QV_IoStream& writer, const std::atomic<bool>* giveWay, std::string& failure);

// A private copy of the document made through a snapshot, for a render that must not see later
// edits; null when the copy cannot be read back.
VornDoc* CopyDocument(VornDoc* source);
