#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "file_seen.h"
#include "qv_string.h"

class DelayedProgress;
class FileSnapshot;
class VornDoc;

// Unsaved work kept aside, when the system ends the program and while a changed document is
// worked on (so that whatever ends the program, the work is there): the document is written into
// the folder "Recovered" of the user's settings folder, never over its own file, with a note of
// what it was and when it was kept, and the next start offers it.
struct RecoveryCopy {
    // The document kept, and its note.
    QV_String copyPath;
    QV_String notePath;
    // The document's own file; empty for a document never saved. What its program last read or
    // wrote of that file: a save of the kept work replaces only that file unasked.
    QV_String original;
    FileSeen originalSeen;
    QV_String name;
    // Seconds since 1970.
    int64_t keptAt = 0;
    // The format version the document had, which decides whether its first save asks for a name.
    int32_t version = 0;
    // Kept while the program ran: found at a start, the program that kept it did not end normally.
    bool whileRunning = false;
    // The copy holds the document as the program keeps it in memory, not as a file of it (copies
    // kept by earlier versions while the program ran): it is read as such.
    bool memoryForm = false;
    // What ended that program, when a crash left it a moment to say ("SIGSEGV, a segmentation
    // fault"); empty otherwise.
    QV_String crash;
};

// The folder copies are kept in, made where it is missing; empty, with the reason, when there is
// no settings folder or the folder cannot be made.
QV_String MakeRecoveryFolder(QV_String& reason);
// The claim file of the copy whose files start with `base` (a path without extension): a copy
// kept while its program runs is that program's as long as the claim is held.
QV_String RecoveryClaimPath(const QV_String& base);
// Where a crash of the program that keeps the copy notes what ended it.
QV_String RecoveryCrashPath(const QV_String& base);
// Writes the file the snapshot keeps (taken for base.celv) at base.celv, then its note at
// base.note, each readable by the user alone and put in place whole (a copy written again
// replaces the last one only once every byte is down). `facts` gives the note's name, original,
// time and version; `between`, when given, is called between parts of the copy, and the text of
// `runs` parts is made at once (FileSnapshot::Write). False with the reason; a copy whose note
// could not follow is removed, unless an earlier note of that name offers it (the copy it stood
// for is replaced already): it then stays under that note. `stop` set (on any thread) ends the
// writing before the copy's next part, leaving nothing of it.
bool WriteRecoveryFiles(const QV_String& base, const FileSnapshot& snapshot, const RecoveryCopy& facts,
    QV_String& reason, const std::function<void()>& between = {}, int32_t runs = 1,
    const std::atomic<bool>* stop = nullptr);
// The path of the copy whose files start with `base`.
QV_String RecoveryCopyPath(const QV_String& base);

// Writes the document and its note, each through the program's file writer, readable by the user
// alone. The document itself is left as it was (path, name, changed flag). False with the reason
// (no settings folder, the folder "Recovered" could not be made, or why a file could not be
// written); nothing is then left. `originalSeen`: the document's file as its program last read
// or wrote it, for the note.
bool KeepRecoveryCopy(VornDoc* document, QV_String& reason, const FileSeen& originalSeen = FileSeen());
// The copy kept last of those whose note and document are both there, a copy that a running
// program keeps passed over; false when there is none. A note whose document is gone is removed. Into unread, when given, a sentence for each note that
// could not be read and for a folder of kept copies that could not be looked in; their files are
// left as they are.
bool FindRecoveryCopy(RecoveryCopy& copy, std::vector<QV_String>* unread = nullptr);
// The document a copy holds, whichever form it is in; null when it cannot be opened (opened
// false) or read (opened true), with the reason. With a pane, reading that lasts shows on it.
VornDoc* ReadRecoveryCopy(
    const RecoveryCopy& copy, bool& opened, QV_String& reason, DelayedProgress* progress = nullptr);
// Removes the copy, its note, its claim file and the note of a crash.
void ForgetRecoveryCopy(const RecoveryCopy& copy);
// Removes the hidden files that writes of copies and notes left behind when their program was
// killed on the way. The file of a write that may still be going on stays: one whose program may
// live (by the number in its name), or whose copy a living program claims.
void ClearUnfinishedWrites();
// Moves the copy to base.celv, with a note at base.note holding `facts`, and removes the rest of
// its files. At every moment one of the two is whole and offered at a start. False when the copy
// could not be moved: it is then left where it was.
bool MoveRecoveryCopy(const RecoveryCopy& copy, const QV_String& base, const RecoveryCopy& facts);
// When it was kept, in local time ("2026-12-14 05:31").
QV_String KeptAtText(int64_t seconds);
