#include "deadline_copy.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "document_shell.h"
#include "plat_steady_wait.h"
#include "plat_unblocking_output.h"
#include "recovery_copy.h"
#include "vorndoc.h"

namespace {

// Written by the interface thread, read by the deadline's.
std::atomic<DocumentShell*> gShell { nullptr };
std::atomic<bool> gKeptAtQuit { false };

// The open document as last noted, for the words alone.
struct Noted {
    std::mutex lock;
    bool changed = false;
    std::string name;
    // When the running copy was kept, as the next start's offer says it; empty: none is.
    std::string keptAt;
};

Noted& TheNoted()
{
    static Noted noted;
    return noted;
}

void Say(const std::string& line)
{
    PlatErrorLine("Celvane: %s\n", line.c_str());
}

// Only the noted words: the document itself may be in the middle of a change.
void SayWhatIsLost()
{
    Noted& noted = TheNoted();
    const std::lock_guard<std::mutex> hold(noted.lock);
    if (!noted.changed || gKeptAtQuit.load())
        return;
    Say("the program was busy and could not keep the unsaved changes to \"" + noted.name + "\" at the quit; "
        + (noted.keptAt.empty() ? std::string("none of them is kept.")
                                : "the recovery copy made while it ran keeps them up to " + noted.keptAt + "."));
}

// The interface thread stays in its wait: the shell and its document are this thread's alone.
void KeepFromHere(DocumentShell& shell)
{
    VornDoc* document = shell.fDocument;
    if (gKeptAtQuit.load() || !document || !document->fDirty)
        return;
    RunningCopy::StopTakingAside();
    QV_String reason;
    if (!KeepRecoveryCopy(document, reason, shell.fFileSeen)) {
        Say(std::string("the unsaved changes to \"") + document->Name().CString()
            + "\" could not be kept: " + reason.CString());
        return;
    }
    // The copy just kept holds every change: the one kept while working would be offered too.
    shell.fRunningCopy.ForgetFilesUnlessWriting();
    Say(std::string("the unsaved changes to \"") + document->Name().CString()
        + "\" were kept while the window was held waiting.");
}

void KeepAtDeadline(bool steady)
{
    DocumentShell* shell = gShell.load();
    if (steady && shell)
        KeepFromHere(*shell);
    else
        SayWhatIsLost();
}

} // namespace

void WatchDeadlineCopy(DocumentShell* shell)
{
    // What an earlier shell kept at its quit says nothing of this one's work.
    if (shell)
        gKeptAtQuit.store(false);
    gShell.store(shell);
    PlatSetSteadyKeeper(shell ? KeepAtDeadline : nullptr);
}

void NoteDeadlineCopyDocument(const VornDoc* document, int64_t runningCopyKeptAt)
{
    Noted& noted = TheNoted();
    const bool changed = document && document->fDirty;
    const std::string keptAt = runningCopyKeptAt > 0 ? KeptAtText(runningCopyKeptAt).CString() : "";
    const std::lock_guard<std::mutex> hold(noted.lock);
    noted.changed = changed;
    noted.keptAt = keptAt;
    if (changed && noted.name != document->Name().CString())
        noted.name = document->Name().CString();
}

void NoteQuitCopyKept()
{
    gKeptAtQuit.store(true);
}
