#pragma once

#include <cstdint>
#include <vector>

#include "qv_string.h"

class VornDoc;

// Unsaved work kept aside when the system ends the program: the document is written into the
// folder "Recovered" of the user's settings folder, never over its own file, with a note of what
// it was and when it was kept, and the next start offers it.
struct RecoveryCopy {
    // The document kept, and its note.
    QV_String copyPath;
    QV_String notePath;
    // The document's own file; empty for a document never saved.
    QV_String original;
    QV_String name;
    // Seconds since 1970.
    int64_t keptAt = 0;
    // The format version the document had, which decides whether its first save asks for a name.
    int32_t version = 0;
};

// Writes the document and its note, each through the program's file writer, readable by the user
// alone. The document itself is left as it was (path, name, changed flag). False with the reason
// (no settings folder, the folder "Recovered" could not be made, or why a file could not be
// written); nothing is then left.
bool KeepRecoveryCopy(VornDoc* document, QV_String& reason);
// The copy kept last of those whose note and document are both there; false when there is none.
// A note whose document is gone is removed. Into unread, when given, a sentence for each note that
// could not be read and for a folder of kept copies that could not be looked in; their files are
// left as they are.
bool FindRecoveryCopy(RecoveryCopy& copy, std::vector<QV_String>* unread = nullptr);
// Removes the copy and its note.
void ForgetRecoveryCopy(const RecoveryCopy& copy);
// When it was kept, in local time ("2026-12-14 05:31").
QV_String KeptAtText(int64_t seconds);
