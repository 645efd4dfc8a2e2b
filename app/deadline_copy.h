#pragma once

#include <cstdint>

class DocumentShell;
class VornDoc;

// The changed document at the quit's deadline, when the interface thread has not answered the
// quit request in time (a display that takes no more pictures holds it, or its own long work):
// held where it changes nothing (plat_steady_wait.h), the document is kept from the deadline's
// thread as the quit keeps it, and the program then ends; held anywhere else, the document is
// not read, and the terminal hears that the recovery copy made while the program ran is all
// that is kept.

// The shell whose document is kept from now on, none kept at a quit yet; null: none. The
// interface thread.
void WatchDeadlineCopy(DocumentShell* shell);
// What would be lost, for the words when the document cannot be read: called by the interface
// thread every second or so with the open document (null: none) and when its running copy was
// kept (seconds since 1970; 0: none is).
void NoteDeadlineCopyDocument(const VornDoc* document, int64_t runningCopyKeptAt);
// The interface thread kept the work at the quit itself (or tried): nothing is kept again.
void NoteQuitCopyKept();
