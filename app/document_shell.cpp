#include "document_shell.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app_prefs.h"
#include "canvas_view.h"
#include "console_sink.h"
#include "deadline_copy.h"
#include "delayed_progress.h"
#include "file_kinds.h"
#include "file_seen.h"
#include "format_version.h"
#include "imagelayer.h"
#include "layer_script_trust.h"
#include "meshlayer.h"
#include "outside_project.h"
#include "page_bytes.h"
#include "plat_crash_note.h"
#include "plat_files.h"
#include "plat_heap.h"
#include "plat_time.h"
#include "quoted_name.h"
#include "qv_alert.h"
#include "qv_app.h"
#include "qv_filestream.h"
#include "qv_lua_console.h"
#include "qv_lua_context.h"
#include "qv_message.h"
#include "qv_movie_reader.h"
#include "recovery_copy.h"
#include "shell_hooks.h"
#include "vorn_app.h"
#include "vorndoc.h"
#include "plat_unblocking_output.h"

namespace {

// A regular file this process may read; otherwise why not.
bool CanRead(const char* path, std::string& problem)
{
    FILE* file = path ? PlatOpenForReading(path, &problem) : nullptr;
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

bool Exists(const char* path)
{
    return path && PlatKindOfFile(path) != PlatFileKind::kMissing;
}

// The shadow and shading offsets and blurs every layer the shell makes starts with.
void ApplyLayerDefaults(VornLayer* layer)
{
    layer->SetScaleCompensation(gPrefs.scaleCompensation);
    layer->fShadowOffset.SetValue(0, 1.0f / 30.0f);
    layer->fShadowBlur.SetValue(0, 1.0f / 60.0f);
    layer->fShadingOffset.SetValue(0, 1.0f / 30.0f);
    layer->fShadingBlur.SetValue(0, 1.0f / 15.0f);
}

QV_String LowerExtension(const QV_String& name)
{
    const int32_t dot = name.FindLastChar('.');
    if (dot < 0)
        return "";
    QV_String extension = name.AfterLast('.');
    extension.ToLower();
    return extension;
}

} // namespace

void ApplyProjectPreferences(VornDoc* document)
{
    document->fBackColor = gPrefs.projBackCol;
    document->ApplyDepthOfFieldDefaults();
    document->fAllow3D = gPrefs.projEnable3D;
    document->fDepthSort = gPrefs.projDepthSort;
    document->FullDepthSort();
    document->fDistanceSort = gPrefs.projDistanceSort;
    document->fNoiseGrain = gPrefs.projNoise;
}

// Settings a new document could not hold as they came are said as a document's read notes are.
void SayKeptSettings(const std::vector<std::string>& said)
{
    for (const std::string& line : said)
        ConsolePrint(("Note: " + line + ".").c_str(), rgb_color { 255, 0, 0, 255 });
}

VornDoc* MakeNewDocument()
{
    auto* document = new VornDoc();
    SayKeptSettings(SetOutsideProject(*document,
        { gPrefs.projWidth, gPrefs.projHeight, gPrefs.projFps, gPrefs.projStart, gPrefs.projEnd }, "the preferences"));
    ApplyProjectPreferences(document);
    auto* layer = new MeshLayer();
    document->AddLayer(layer);
    layer->SetName("Layer 1");
    const float height = static_cast<float>(document->Height() > 0 ? document->Height() : 1);
    layer->fNoiseAmp = 6.0f / height;
    layer->fNoiseScale = 48.0f / height;
    ApplyLayerDefaults(layer);
    document->SetSelLayer(layer);
    document->fDirty = false;
    return document;
}

QV_String SaveAsTarget(const char* chosenPath)
{
    QV_String path(chosenPath ? chosenPath : "");
    const int32_t slash = path.FindLastChar('/');
    const QV_String name = path.Right(path.Length() - slash - 1);
    if (LowerExtension(name) == "celv")
        return path;
    const int32_t dot = name.FindLastChar('.');
    if (dot >= 1)
        path = path.Left(slash + 1 + dot);
    path.Append(".celv");
    return path;
}

QV_String ProposedSaveName(const char* documentName)
{
    QV_String name(documentName ? documentName : "");
    if (LowerExtension(name) == "vorn")
        name = name.Left(name.FindLastChar('.')) + ".celv";
    return name;
}

namespace {

// The settings that carry, to the next start, the document whose unsaved changes could not be kept
// when the program was ended, and why.
constexpr const char* kUnkeptWork = "UnkeptWork";
constexpr const char* kUnkeptWorkReason = "UnkeptWorkReason";

// A reading's bytes against the file's size.
void ReadingWatch(void* context, int64_t done, int64_t total)
{
    static_cast<DelayedProgress*>(context)->Report(total > 0 ? float(double(done) / double(total)) : 0.0f);
}

// A writing's bytes against the size the file had (the new one is about as large); without one,
// a bar that keeps moving and never fills. Once written, the file's way to the disk takes the
// bar's last stretch, which it creeps along, never full until the file is in its place.
struct WritingProgress {
    WritingProgress(QV_Wnd* owner, const char* message, int64_t expected)
        : pane(owner, message)
        , expected(expected)
    {
    }
    DelayedProgress pane;
    int64_t expected;
    float reached = 0;
    bool written = false;
    uint32_t writtenAt = 0;
};

constexpr double kWritingShare = 0.9;

void WritingWatch(void* context, int64_t done, int64_t total)
{
    auto* progress = static_cast<WritingProgress*>(context);
    if (total > 0 && done == total) {
        if (!progress->written) {
            progress->written = true;
            progress->writtenAt = PlatTickCount();
        }
        const double seconds = double(PlatTickCount() - progress->writtenAt) / 1000.0;
        const double reached = progress->reached;
        progress->pane.Report(float(reached + (0.99 - reached) * seconds / (seconds + 2.0)));
        return;
    }
    constexpr double kGuessBytes = 8 << 20;
    const double fraction = progress->expected > 0 ? std::min(1.0, double(done) / double(progress->expected))
                                                   : double(done) / (double(done) + kGuessBytes);
    progress->reached = float(kWritingShare * fraction);
    progress->pane.Report(progress->reached);
}

} // namespace

DocumentShell::DocumentShell()
    : fDocument(nullptr)
{
}

DocumentShell::~DocumentShell()
{
    delete fDocument;
}

void DocumentShell::LoadRecentFiles()
{
    QV_Message* settings = Settings();
    for (int32_t i = 0; i < kRecentFileCount; i++) {
        char key[32];
        std::snprintf(key, sizeof(key), "RecentFile%d", int(i + 1));
        QV_String path;
        if (settings && settings->FindString(key, path))
            fRecentFiles[i] = path;
    }
}

QV_String DocumentShell::Title() const
{
    if (!fDocument)
        return AppTitle();
    return fDocument->Name() + " - " + AppTitle();
}

void DocumentShell::ShowTitle()
{
    // Whatever gave the window a new document or a new name may have changed what is held.
    NoteHeldLayerScripts();
    SetWindowTitle(Title().CString());
}

void DocumentShell::NewDocument()
{
    CloseDocument();
    if (fDocument)
        return;
    fDocument = MakeNewDocument();
    ShowTitle();
    AttachDocument(fDocument);
    ReselectTool();
}

void DocumentShell::OpenFile(const char* path)
{
    const char* ok = Localize("/Strings/OK=OK");
    std::string problem;
    if (!CanRead(path, problem)) {
        // Something that is there but no regular file (a FIFO, a device, a folder, a loop of
        // links) says what it is: opening it could have blocked for ever. A missing file is
        // named, as the user may have mistyped it.
        if (path && !PlatNameIsAbsent(path))
            ShowAlert(ALERT_WARNING, Localize("/Windows/Main/CantOpenFile1=Could not open file."), problem.c_str(),
                nullptr, ok, nullptr, nullptr);
        else
            ShowAlert(ALERT_WARNING, Localize("/Windows/Main/FileDoesntExist=The file does not exist."), path,
                nullptr, ok, nullptr, nullptr);
        return;
    }
    if (MediaTypeOf(path) == "video") {
        OpenMovie(path);
        return;
    }
    bool opened = false;
    QV_String reason;
    FileSeen seen;
    std::unique_ptr<DelayedProgress> progress = OpeningProgress(QV_Path(path).FileName().CString());
    VornDoc* document = ReadDocumentFile(path, opened, reason, &seen, progress.get());
    progress.reset();
    if (!document) {
        // The document open stays: nothing has taken its place.
        UnreadableFileAlert(opened, reason.CString());
        return;
    }
    // Only now that another is really there does the open one go, asked about first.
    CloseDocument();
    if (fDocument) {
        delete document;
        return;
    }
    document->SetPath(path);
    fDocument = document;
    // What a save is to replace: a file another program writes meanwhile is asked about.
    fFileSeen = seen;
    ShowTitle();
    // Said before the first drawing, which meets the scripts held.
    const bool ask = SayHeldLayerScripts();
    {
        // Every panel and the tool redraw the canvas on taking a document; once is enough.
        CanvasDrawingHeld held;
        AttachDocument(fDocument);
        ReselectTool();
    }
    AddRecentFile(path);
    if (ask)
        AskLayerScriptsSoon();
}

namespace {

// Each name quoted and its control characters escaped: a path a document names may hold line
// breaks, which would put the document's own words in the alert as if they were the program's.
std::string ScriptList(const std::vector<std::string>& scripts)
{
    std::string names;
    for (const std::string& script : scripts)
        names += (names.empty() ? "" : ", ") + QuotedName(script);
    return names;
}

} // namespace

bool DocumentShell::SayHeldLayerScripts()
{
    if (!fDocument)
        return false;
    const std::vector<std::string> held = AnnounceHeldLayerScripts(fDocument);
    if (held.empty())
        return false;
    // Under "never" nothing the user does in the document would run them.
    const bool ask = SharedLayerScriptTrust().Policy() == LayerScriptPolicy::kAsk;
    const std::string line = "Layer scripts of \"" + std::string(fDocument->Name().CString())
        + (ask ? "\" not run until they are allowed: " : "\" not run: the preferences run no document's scripts: ")
        + ScriptList(held);
    QV_LuaConsole::Print(line.c_str(), kScriptErrorColor);
    return ask;
}

void DocumentShell::NoteHeldLayerScripts()
{
    const char* note = "";
    if (fDocument && !HeldLayerScripts(fDocument).empty()) {
        note = SharedLayerScriptTrust().Policy() == LayerScriptPolicy::kAsk
            ? Localize("/Windows/Main/HeldScriptsAsk=This document's layer scripts are not run until you allow them")
            : Localize("/Windows/Main/HeldScriptsNever=This document's layer scripts are not run (Preferences: never "
                       "run documents' scripts)");
    }
    ShowLayerScriptsNote(note);
}

void DocumentShell::AskLayerScripts()
{
    if (!fDocument || SharedLayerScriptTrust().Policy() != LayerScriptPolicy::kAsk)
        return;
    const std::vector<std::string> held = HeldLayerScripts(fDocument);
    if (held.empty())
        return;
    const std::string names = ScriptList(held);
    // A stranger's code runs only by a deliberate choice: Return, Escape or closing the alert
    // refuse.
    const int32_t answer = ShowAlertDefaulting(1, ALERT_WARNING,
        Localize("/Windows/Main/LayerScripts1=This document runs scripts, which can change your files and start "
                 "programs. Allow them only for a document from someone you trust."),
        names.c_str(),
        Localize("/Windows/Main/LayerScripts2=Until allowed, its layers are drawn without their scripts. Allowed, "
                 "they run whatever text they read; only the files they load (dofile, loadfile, require) are "
                 "checked for changes later."),
        Localize("/Windows/Main/AllowScripts=Allow"), Localize("/Windows/Main/DontAllowScripts=Don't Allow"), nullptr);
    if (answer != 0 || !fDocument)
        return;
    std::string failure;
    if (!AllowDocumentLayerScripts(fDocument, &failure)) {
        const std::string note = "The allowed layer scripts could not be remembered: " + failure;
        QV_LuaConsole::Print(note.c_str(), kScriptErrorColor);
    }
    NoteHeldLayerScripts();
    LayerScriptsAllowed();
}

std::unique_ptr<DelayedProgress> DocumentShell::OpeningProgress(const char* name)
{
    // A large document takes seconds to read: the window says which one is coming.
    const QV_String message = QV_String(Localize("/Windows/Main/Opening=Opening")) + " " + name + "...";
    return std::make_unique<DelayedProgress>(ProgressOwner(), message.CString());
}

VornDoc* DocumentShell::ReadDocumentFile(
    const char* path, bool& opened, QV_String& reason, FileSeen* seen, DelayedProgress* progress)
{
    reason = "";
    QV_FileStream stream;
    stream.SetRecorded(seen != nullptr);
    opened = path && stream.Open(path, true) == 0;
    if (!opened) {
        reason = stream.Failure();
        return nullptr;
    }
    if (progress)
        stream.WatchProgress(ReadingWatch, progress);
    auto* document = new VornDoc(&stream);
    if (!document->fReadFailed) {
        // The bytes just read, not the name's bytes later: a file another program renames over
        // it meanwhile is theirs, and a save asks before it replaces it.
        if (seen)
            *seen = SeenThrough(stream, path);
        return document;
    }
    reason = stream.fError;
    delete document;
    return nullptr;
}

void DocumentShell::UnreadableFileAlert(bool opened, const char* reason)
{
    const char* ok = Localize("/Strings/OK=OK");
    if (!opened) {
        ShowAlert(ALERT_WARNING, Localize("/Windows/Main/LockedFile1=Could not open file."),
            Localize("/Windows/Main/LockedFile2=Does another application have it locked?"), nullptr, ok,
            nullptr, nullptr);
        return;
    }
    ShowAlert(ALERT_WARNING, Localize("/Windows/Main/CantOpenFile1=Could not open file."),
        Localize("/Windows/Main/CantOpenFile2=Error details:"), reason, ok, nullptr, nullptr);
}

void DocumentShell::OpenMovie(const char* path)
{
    // Only the size, the rate and the length the file gives are read here: the layer counts the
    // pictures aside, and its count becomes the end frame, so that a long movie does not hold the
    // window.
    QV_MovieReader reader;
    MovieCountRequest estimate;
    estimate.estimateOnly = true;
    if (!reader.Open(path, &estimate)) {
        ShowAlert(ALERT_WARNING, Localize("/Windows/Main/UnreadableMovie1=Could not open file."),
            Localize("/Windows/Main/UnreadableMovie2=This movie file couldn't be opened."), reader.Failure(),
            Localize("/Strings/OK=OK"), nullptr, nullptr);
        reader.Close();
        return;
    }
    CloseDocument();
    if (fDocument) {
        reader.Close();
        return;
    }
    auto* document = new VornDoc();
    // Its sound comes with the count aside, as the window's documents' movies do.
    document->SetMovieCountWatch(EditorMovieCounts());
    SayKeptSettings(SetOutsideProject(*document,
        { reader.Width(), reader.Height(), reader.FrameRate(), 1, reader.FrameCount() },
        std::string("\"").append(QV_Path(path).FileName().CString()).append("\"")));
    ApplyProjectPreferences(document);
    auto* layer = new ImageLayer();
    document->AddLayer(layer);
    layer->EndDocumentWithCount(document->EndFrame());
    layer->SetSourceImage(path);
    layer->SetName(QV_Path(path).FileName().CString());
    ApplyLayerDefaults(layer);
    document->SetSelLayer(layer);
    document->fName = QV_Path(path).BaseName() + ".celv";
    document->fDirty = false;
    fDocument = document;
    ShowTitle();
    AttachDocument(fDocument);
    SelectToolByName("QV_VideoTracking");
    reader.Close();
}

bool DocumentShell::MayQuit()
{
    CloseDocument();
    if (fDocument)
        return false;
    return ExportWindowsMayQuit();
}

void DocumentShell::KeepUnsavedWork()
{
    // Kept here or not, it is not kept again from another thread at the quit's deadline.
    NoteQuitCopyKept();
    if (!fDocument || !fDocument->fDirty)
        return;
    // A running copy that holds every change is kept as it is (once written): a second write of
    // the whole document would double the quit's time, which a large document on a busy machine
    // would take past the quit's deadline. One of an earlier state is stopped, not waited for.
    if (fRunningCopy.KeepAtQuit(fDocument, fFileSeen))
        return;
    QV_String reason;
    if (KeepRecoveryCopy(fDocument, reason, fFileSeen)) {
        // The copy just kept holds every change: the one kept while working would be offered too.
        fRunningCopy.Forget();
        return;
    }
    PlatErrorLine("Celvane: the unsaved changes to \"%s\" could not be kept: %s\n",
        fDocument->Name().CString(), reason.CString());
    // No one may be at the terminal: the next start says it, from the settings, which are written
    // on the way out wherever the settings folder allows.
    if (QV_Message* settings = Settings()) {
        const QV_String what = fDocument->Path().IsEmpty() ? QV_String(fDocument->Name()) : QV_String(fDocument->Path());
        settings->AddString(kUnkeptWork, what.CString());
        settings->AddString(kUnkeptWorkReason, reason.CString());
    }
}

void DocumentShell::KeepRunningCopy(double now, bool busy, double sinceInput)
{
    fRunningCopy.SeeOriginal(fFileSeen);
    fRunningCopy.Tick(fDocument, now, gPrefs.recoveryCopySeconds, busy, sinceInput);
    NoteDeadlineCopyDocument(fDocument, fRunningCopy.KeptAt());
    const QV_String failure = fRunningCopy.TakeFailure();
    if (failure.IsEmpty() || !fDocument)
        return;
    const QV_String line = QV_String("A recovery copy of the unsaved changes to \"") + fDocument->Name()
        + "\" could not be written: " + failure + ". The document stays open as it is.";
    ConsolePrint(line.CString(), rgb_color { 255, 0, 0, 255 });
}

void DocumentShell::SayUnkeptWork()
{
    QV_Message* settings = Settings();
    QV_String what;
    if (!settings || !settings->FindString(kUnkeptWork, what) || what.IsEmpty())
        return;
    QV_String reason;
    settings->FindString(kUnkeptWorkReason, reason);
    // Said once: the entries stay, emptied, since a record's entries are never taken out.
    settings->AddString(kUnkeptWork, "");
    settings->AddString(kUnkeptWorkReason, "");
    ShowAlert(ALERT_WARNING,
        Localize("/Windows/Main/UnkeptWork=The unsaved changes to this document were lost when the program was "
                 "ended: they could not be kept."),
        what.CString(), reason.CString(), Localize("/Strings/OK=OK"), nullptr, nullptr);
}

bool DocumentShell::OfferRecoveredWork()
{
    SayUnkeptWork();
    // What a program killed while it wrote a copy left behind is no one's any more.
    ClearUnfinishedWrites();
    RecoveryCopy copy;
    std::vector<QV_String> unread;
    const bool found = FindRecoveryCopy(copy, &unread);
    for (const QV_String& line : unread)
        ConsolePrint(line.CString(), rgb_color { 255, 0, 0, 255 });
    if (!found)
        return false;
    const QV_String what = copy.original.IsEmpty() ? copy.name : copy.original;
    QV_String first = Localize("/Windows/Main/Recovered=Unsaved changes were kept when the program was ended:");
    QV_String second = what;
    QV_String third = QV_String(Localize("/Windows/Main/RecoveredWhen=Kept on")) + " " + KeptAtText(copy.keptAt) + ".";
    if (copy.whileRunning) {
        // Kept while working: whatever ended that program, it was not its own way out.
        first = Localize("/Windows/Main/RecoveredAbnormal=The program did not end normally.");
        if (const char* sent = PlatSentSignalName(copy.crash.CString())) {
            first = QV_String(Localize("/Windows/Main/RecoveredSignalled=The program did not end normally: it was "
                                       "ended by a signal from outside"))
                + " (" + sent + ").";
        } else if (!copy.crash.IsEmpty()) {
            first = QV_String(Localize("/Windows/Main/RecoveredCrashed=The program did not end normally: it crashed"))
                + " (" + copy.crash + ").";
        }
        second = QV_String(Localize("/Windows/Main/RecoveredChangesTo=The changes to")) + " \"" + copy.name + "\" "
            + Localize("/Windows/Main/RecoveredUpTo=up to") + " " + KeptAtText(copy.keptAt) + " "
            + Localize("/Windows/Main/RecoveredAreKept=are kept.");
        third = copy.original.IsEmpty() ? QV_String(Localize("/Windows/Main/RecoveredNeverSaved=It was never saved."))
                                        : copy.original;
    }
    const int32_t answer = ShowAlert(ALERT_QUESTION, first.CString(), second.CString(), third.CString(),
        Localize("/Windows/Main/RecoveredOpen=Open"), Localize("/Windows/Main/RecoveredDiscard=Discard"),
        Localize("/Windows/Main/RecoveredLater=Later"));
    if (answer == 0)
        OpenRecovered(copy);
    else if (answer == 1) {
        ForgetRecoveryCopy(copy);
        ClearUnfinishedWrites();
    }
    return true;
}

void DocumentShell::OpenRecovered(const RecoveryCopy& copy)
{
    CloseDocument();
    if (fDocument)
        return;
    bool opened = false;
    QV_String reason;
    // One pane over the copy and the look at its file, as over an opening.
    std::unique_ptr<DelayedProgress> progress = OpeningProgress(copy.name.CString());
    VornDoc* document = ReadRecoveryCopy(copy, opened, reason, progress.get());
    if (!document) {
        progress.reset();
        // One that cannot be opened now (not allowed to, or something else has its name) is
        // offered again; one that opened and is damaged is never readable again: it is not
        // offered any more, and stays where the user can find it.
        if (opened)
            std::remove(copy.notePath.CString());
        ShowAlert(ALERT_WARNING,
            Localize("/Windows/Main/RecoveredUnreadable=The kept copy could not be opened:"),
            copy.copyPath.CString(), reason.CString(), Localize("/Strings/OK=OK"), nullptr, nullptr);
        return;
    }
    document->fPath = copy.original;
    // The copy stands in for its file only as that file was: one changed since is asked about.
    // A note that holds no record of it (kept by an earlier version) cannot tell: the file is
    // taken as it stands, as no other program's write, rather than asked about at every save.
    fFileSeen = copy.originalSeen;
    if (!fFileSeen.Holds() && !copy.original.IsEmpty())
        fFileSeen = SeeFile(copy.original.CString(), ReadingWatch, progress.get());
    progress.reset();
    document->fName = copy.name;
    if (IsOlderGeneration(copy.version))
        document->fVersion = copy.version;
    // Not in its file yet: closing it asks, and only a save writes it there.
    document->fDirty = true;
    fDocument = document;
    ShowTitle();
    {
        CanvasDrawingHeld held;
        AttachDocument(fDocument);
        ReselectTool();
    }
    // Until it is copied again, saved or closed, the kept copy is the only other place its work is.
    fRunningCopy.Adopt(fDocument, copy);
}

void DocumentShell::OpenStartupDocument(const char* path)
{
    OpenFile(path);
    if (!fDocument)
        return;
    // The scripts allowed for the file stay allowed for the untitled copy.
    SharedLayerScriptTrust().Carry(fDocument->fPath.CString(), "", DocumentLayerScripts(fDocument));
    fDocument->fPath = "";
    fDocument->fName = "Untitled.celv";
    ShowTitle();
}

void DocumentShell::CloseDocument()
{
    if (!fDocument)
        return;
    if (fDocument->fDirty) {
        const int32_t answer = ShowAlert(ALERT_QUESTION,
            Localize("/Windows/Main/SaveChangesToDocument=Save changes to this document?"), nullptr, nullptr,
            Localize("/Strings/Yes=Yes"), Localize("/Strings/No=No"), Localize("/Strings/Cancel=Cancel"));
        if (answer == 0) {
            SaveDocument();
            if (!fDocument || fDocument->fDirty)
                return;
        } else if (answer != 1) {
            return;
        }
    }
    SetWindowTitle(AppTitle());
    WithdrawDocument();
    delete fDocument;
    fDocument = nullptr;
    fFileSeen = FileSeen();
    // Closed, saved or not: nothing of it is to be offered any more.
    fRunningCopy.Forget();
    NoteHeldLayerScripts();
    DocumentClosed();
    // What the document and its history held is free now, much of it in the heaps of the
    // threads that read and wrote it, and in pages kept for a next walk of it (those its
    // running copy and its windows let go of after it went among them): it goes back before
    // the next document comes.
    GiveBackKeptPages();
    PlatGiveBackFreedMemory();
}

void DocumentShell::SaveDocument()
{
    if (!fDocument)
        return;
    // A document converted from an older file would replace that file in a format its own
    // program cannot read: its first save chooses a new name, as for a document never saved.
    if (fDocument->Path().IsEmpty() || IsOlderGeneration(fDocument->fVersion)) {
        RunSaveAsDialog();
        return;
    }
    WriteDocument();
}

void DocumentShell::WriteDocument(bool chosen)
{
    const QV_String path(fDocument->Path().CString());
    const QV_String name = fDocument->Name();
    // One pane over every pass of the save, from the look at the file it replaces to the file in
    // its place, each saying what it does: a pane of each pass's own would leave the window still
    // for half a second between them.
    const QV_String checking
        = QV_String(Localize("/Windows/Main/CheckingOutside=Checking whether another program changed")) + " "
        + name + "...";
    auto progress = std::make_unique<WritingProgress>(ProgressOwner(), checking.CString(), fFileSeen.size);
    // Another program's save since this one read or wrote the file would be lost without a word.
    if (!chosen && ReplacesUnseenFile(fFileSeen, path.CString(), ReadingWatch, &progress->pane)) {
        // The question stands on the window alone; the writing starts a pane of its own.
        progress.reset();
        if (!OverwriteChangedFile(path))
            return;
        progress = std::make_unique<WritingProgress>(ProgressOwner(), "", fFileSeen.size);
    }
    const QV_String saving = QV_String(Localize("/Windows/Main/Saving=Saving")) + " " + name + "...";
    progress->pane.SetMessage(saving.CString());
    QV_String reason;
    const QV_String comment = QV_String("Created in Vorn version ") + kAppVersion
        + ", the Celvane animation studio";
    FileSeen written;
    const int32_t saved = fDocument->Save(comment.CString(), &reason, &written, WritingWatch, progress.get());
    progress.reset();
    if (saved != 0) {
        // The reason, when known, stands in for the general guess: it tells a full disk from a
        // locked folder or a value no file could hold. The file on the disk is left as it was.
        const QV_String said
            = QV_String(fDocument->Path().CString()) + " could not be written: " + reason + ".";
        ShowAlert(ALERT_WARNING, Localize("/Windows/Main/FailedSave1=The document wasn't saved properly."),
            reason.IsEmpty() ? Localize("/Windows/Main/FailedSave2=The file may be marked read-only, or you may be "
                                        "trying to save to a read-only disk.")
                             : said.CString(),
            nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
        // A document that never was dirty must still read as unsaved to its callers.
        fDocument->fDirty = true;
        return;
    }
    fFileSeen = written;
    fRunningCopy.Forget();
    AddRecentFile(fDocument->Path().CString());
    ShowTitle();
}

bool DocumentShell::OverwriteChangedFile(const QV_String& path)
{
    // Cancel, the answer that loses nothing, is what Return and a closed alert give.
    const int32_t answer = ShowAlertDefaulting(2, ALERT_WARNING,
        Localize("/Windows/Main/ChangedOutside1=Since this document was opened or saved here, another program "
                 "changed its file:"),
        path.CString(), Localize("/Windows/Main/ChangedOutside2=Overwrite loses that program's changes."),
        Localize("/Windows/Main/Overwrite=Overwrite"), Localize("/Windows/Main/SaveAsButton=Save As..."),
        Localize("/Strings/Cancel=Cancel"));
    if (answer == 0)
        return true;
    // Unsaved until a save goes through: a close or quit waits for it.
    fDocument->fDirty = true;
    if (answer == 1)
        RunSaveAsDialog();
    return false;
}

void DocumentShell::SaveAs(const char* chosenPath)
{
    if (!fDocument || !chosenPath || !*chosenPath)
        return;
    const QV_String target = SaveAsTarget(chosenPath);
    // The chooser asked about the path it showed; a different final path was never confirmed.
    if (target != chosenPath && Exists(target.CString())) {
        const int32_t answer = ShowAlert(ALERT_QUESTION,
            Localize("/Windows/Main/ReplaceExisting1=A file of that name already exists:"),
            QV_Path(target).FileName().CString(), Localize("/Windows/Main/ReplaceExisting2=Replace it?"),
            Localize("/Strings/Yes=Yes"), Localize("/Strings/Cancel=Cancel"), nullptr);
        if (answer != 0)
            return;
    }
    const QV_Path oldPath = fDocument->fPath;
    const QV_String oldName = fDocument->fName;
    // Saved under a new name, the document keeps the scripts allowed for it.
    SharedLayerScriptTrust().Carry(oldPath.CString(), target.CString(), DocumentLayerScripts(fDocument));
    // The chooser, or the question above, asked before another file was replaced; the document's
    // own file is replaced only as it was seen, as a Save replaces it.
    const bool ownFile = target == oldPath.CString();
    fDocument->SetPath(target.CString());
    fDocument->fDirty = false;
    WriteDocument(!ownFile);
    if (fDocument && fDocument->fDirty) {
        // Failed: the document keeps the place and name it had.
        fDocument->fPath = oldPath;
        fDocument->fName = oldName;
        fDocument->fDirty = true;
        ShowTitle();
    }
}

void DocumentShell::AddRecentFile(const char* path)
{
    if (!path || !*path || fStartupPath == path)
        return;
    int32_t found = kRecentFileCount - 1;
    for (int32_t i = 0; i < kRecentFileCount; i++) {
        if (fRecentFiles[i] == path) {
            found = i;
            break;
        }
    }
    for (int32_t i = found; i > 0; i--)
        fRecentFiles[i] = fRecentFiles[i - 1];
    fRecentFiles[0] = path;
    if (QV_Message* settings = Settings()) {
        for (int32_t i = 0; i < kRecentFileCount; i++) {
            if (fRecentFiles[i].IsEmpty())
                continue;
            char key[32];
            std::snprintf(key, sizeof(key), "RecentFile%d", int(i + 1));
            settings->AddString(key, fRecentFiles[i].CString());
        }
    }
    RecentFilesChanged();
}
