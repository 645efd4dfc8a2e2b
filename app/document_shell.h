#pragma once

#include <cstdint>
#include <memory>

#include "command_ids.h"
#include "file_seen.h"
#include "qv_path.h"
#include "qv_string.h"
#include "running_copy.h"

class DelayedProgress;
class QV_Message;
class QV_Wnd;
class VornDoc;
struct MovieCountWatch;

// The new-document values of the preferences: size, rate, range, colour, depth of field,
// sorting, grain, and one vector layer "Layer 1" with the shadow and shading defaults.
VornDoc* MakeNewDocument();
// The document's settings from the preferences that every made document takes (colour, depth
// of field, 3D, sorting, grain).
void ApplyProjectPreferences(VornDoc* document);

// Where Save As writes for the path the chooser gave: the file name's own extension decides,
// so a dot in a folder name never cuts the path. Names ending in ".celv" in any case stay;
// any other extension is replaced, a name without one gets ".celv".
QV_String SaveAsTarget(const char* chosenPath);
// The name Save As proposes: an older ".vorn" name becomes ".celv".
QV_String ProposedSaveName(const char* documentName);

// The document side of the main window: the one open document, the recent files and the
// New, Open, Close, Save and Save As commands with their questions and alerts. The window
// supplies what shows on the screen.
class DocumentShell {
public:
    DocumentShell();
    virtual ~DocumentShell();

    // Reads "RecentFile1" to "RecentFile5" (absent keys leave entries empty).
    void LoadRecentFiles();
    // Closes the open document (asking), then makes one from the project preferences.
    void NewDocument();
    // A document file, or a new document around a movie.
    void OpenFile(const char* path);
    // Asks to save a modified document and closes it; the document stays open when the user
    // cancels or the save fails.
    void CloseDocument();
    // To the document's path, or through Save As when it has none or was read from a file of
    // the older generation (until its first save).
    void SaveDocument();
    // Save As with the path the chooser gave.
    void SaveAs(const char* chosenPath);
    void AddRecentFile(const char* path);
    // Whether the application may end: the document is closed first (asking to save it), then
    // the export and batch windows are asked. An export that may not stop keeps the program
    // running without the document: each export renders a copy of its own.
    bool MayQuit();
    // The system ends the program: a changed document is kept as a recovery copy beside the
    // settings (its own file is never written); a failure is told on the terminal and noted in
    // the settings for the next start.
    void KeepUnsavedWork();
    // Keeps the running copy of a changed document current (every second or so, `now` on a steady
    // clock; `busy` while a gesture is under way; `sinceInput` seconds since the user's last
    // input), at the interval the preferences give; a copy that cannot be written is said once on
    // the console, and the editing goes on.
    void KeepRunningCopy(double now, bool busy, double sinceInput = 0);
    // At start: first the document whose changes could not be kept last time, if any, then the
    // copy kept last, offered with the document's name and when it was kept (for a copy kept
    // while its program ran: that the program did not end normally, and up to when the changes
    // to the document are kept). Open
    // shows it changed, under its own name and path, so that only the user's Save writes there;
    // Discard removes it; Later (or an alert that could not be answered) keeps it for the next
    // start. True when there was a copy to offer.
    bool OfferRecoveredWork();
    // The start-up document opened as an untitled one.
    void OpenStartupDocument(const char* path);
    // Names the open document's layer scripts that may not run, once, on the console; true when
    // the user is to be asked about them.
    bool SayHeldLayerScripts();
    // Says in the window, for as long as it lasts, that the open document's layer scripts are
    // held, and how they would run (allowed, or never under the preferences); nothing when none is.
    void NoteHeldLayerScripts();
    // Asks about the open document's layer scripts that may not run, when the preference is to
    // ask, in an alert naming them whose Allow remembers them for the document and runs them.
    void AskLayerScripts();
    // A document read from a file, for Open and for Import: null when the file could not be
    // opened (opened false, why in reason) or its reader failed (opened true, the reader's first
    // error in reason). Nothing is shown: UnreadableFileAlert tells the user. `seen`, when given,
    // gets the file as read, from the bytes read (what a save is to replace unasked). With a
    // pane (OpeningProgress), reading that lasts shows its progress on it.
    static VornDoc* ReadDocumentFile(const char* path, bool& opened, QV_String& reason, FileSeen* seen = nullptr,
        DelayedProgress* progress = nullptr);
    // The pane of every reading of a whole document file that the user waits for, over the
    // window, naming the document ("Opening NAME..."): it comes once the reading lasts, and one
    // covers every file an opening reads. Without a window, one that never shows.
    std::unique_ptr<DelayedProgress> OpeningProgress(const char* name);
    // "Could not open file." with the locked-file hint, or with the reader's reason.
    void UnreadableFileAlert(bool opened, const char* reason);

    // The title of the main window for the open document (or none).
    QV_String Title() const;

    VornDoc* fDocument;
    QV_Path fRecentFiles[kRecentFileCount];
    // Never entered into the recent files.
    QV_Path fStartupPath;
    RunningCopy fRunningCopy;
    // The open document's file as this program last read or wrote it: a save replaces only that
    // file unasked.
    FileSeen fFileSeen;

protected:
    // The screen side, supplied by the window.
    virtual QV_Message* Settings() = 0;
    virtual void SetWindowTitle(const char* title) = 0;
    virtual void AttachDocument(VornDoc* document) = 0;
    virtual void WithdrawDocument() = 0;
    virtual int32_t ShowAlert(int32_t kind, const char* line1, const char* line2, const char* line3,
        const char* button1, const char* button2, const char* button3)
        = 0;
    // As ShowAlert, but Return, and an alert closed or ended without a button pressed, give the
    // button at defaultButton.
    virtual int32_t ShowAlertDefaulting(int32_t defaultButton, int32_t kind, const char* line1, const char* line2,
        const char* line3, const char* button1, const char* button2, const char* button3)
    {
        (void)defaultButton;
        return ShowAlert(kind, line1, line2, line3, button1, button2, button3);
    }
    // The window that shows the progress of an opening or a save that lasts; null: none.
    virtual QV_Wnd* ProgressOwner() { return nullptr; }
    // The note of held layer scripts, empty for none, shown where a person looks while working.
    virtual void ShowLayerScriptsNote(const char* note) { (void)note; }
    // Save As without a path: the chooser, which answers with SaveAs.
    virtual void RunSaveAsDialog() = 0;
    virtual void RecentFilesChanged() = 0;
    // The tool the window made current last, again.
    virtual void ReselectTool() = 0;
    virtual void SelectToolByName(const char* name) = 0;
    // Asks the running export and batch windows whether they may stop; false keeps running.
    virtual bool ExportWindowsMayQuit() { return true; }
    // The window's watch over movies counted aside, which a document it will show takes before
    // a movie goes into it; null without one.
    virtual const MovieCountWatch* EditorMovieCounts() const { return nullptr; }
    // Forgets what closing a document leaves behind elsewhere (export template, new-shape
    // style references).
    virtual void DocumentClosed() {}
    // The document's layer scripts were allowed: its views are drawn again with them.
    virtual void LayerScriptsAllowed() {}
    // An opened document's scripts are asked about once the window is up and drawn; here, at
    // once.
    virtual void AskLayerScriptsSoon() { AskLayerScripts(); }

private:
    void OpenMovie(const char* path);
    // Tells, once, of the changes the last run could not keep.
    void SayUnkeptWork();
    void OpenRecovered(const struct RecoveryCopy& copy);
    // Saves to the document's path; a failure is shown and leaves the document modified. A file
    // there that is not the one this program read or wrote last is replaced only when the user
    // says so (or chose it already: `chosen`); the other answers save under another name, or not
    // at all.
    void WriteDocument(bool chosen = false);
    // Asks before a save replaces a file another program changed: true for Overwrite; the other
    // answers leave the document unsaved, Save As... choosing another name first.
    bool OverwriteChangedFile(const QV_String& path);
    void ShowTitle();
};
