/*
 * Runs the main window: it opens the first document, routes commands, docks and floats the four
 * panels and puts them away at closing. HandleMessage offers a message in turn to the ranged ids,
 * the command table, the window commands, the redraw messages, the shell hooks and the base
 * window. Commands that need a file usually come twice, first without a path, which opens a
 * chooser, then with the chosen one. The layer, the panels, the document and the entries of
 * gShellHooks can each be null, so handlers test them before use.
 */
#include "vorn_wnd.h"

#include <chrono>

#include "app_folders.h"
#include "app_prefs.h"
#include "channelinfo.h"
#include "command_ids.h"
#include "command_needs.h"
#include "deadline_copy.h"
#include "drawing_import.h"
#include "file_dialogs.h"
#include "file_kinds.h"
#include "grouplayer.h"
#include "help_pages.h"
#include "image_format_registry.h"
#include "interface_fonts.h"
#include "main_layer.h"
#include "mesh3dlayer.h"
#include "message_ids.h"
#include "plat_files.h"
#include "plat_handling_gate.h"
#include "plat_pump.h"
#include "plat_window.h"
#include "proj_dlog.h"
#include "qv_alert.h"
#include "qv_app.h"
#include "qv_dc.h"
#include "qv_entry.h"
#include "qv_font.h"
#include "qv_layout_view.h"
#include "qv_lua_console.h"
#include "qv_message.h"
#include "qv_wnd_kind.h"
#include "script.h"
#include "script_docs.h"
#include "script_registry.h"
#include "shell_open.h"
#include "shell_panel.h"
#include "shell_script_services.h"
#include "status_bar.h"
#include "video_upload.h"
#include "vorn_app.h"
#include "vorndoc.h"
#include "web_addresses.h"

VornWnd* gVornWnd = nullptr;

namespace {

// The movie extensions stand in this list and in the next, so a new one has to be added to both.
constexpr const char* kOpenPattern = "*.celv;*.vorn;*.mov;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg;*.ts;*.m2ts;*.mts";
constexpr const char* kMoviePattern = "*.mov;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg;*.ts;*.m2ts;*.mts";

// The result points into the caller's string and is good only while that string lives unchanged.
// Null means the message carried no path, which the file commands read as a request to open their
// chooser.
const char* MessagePath(QV_Message* message, QV_String& path)
{
    if (message && message->FindString("path", path))
        return path.CString();
    return nullptr;
}

// Posted by AskLayerScriptsSoon: the question comes from the main loop, not from inside the
// opening of the window or of a document.
constexpr int32_t kAskLayerScripts = 0x4c536173;
// The look at whether the changed document's recovery copy is due.
constexpr int32_t kRunningCopyLook = 0x52436f70;

// A button held in any window of the program: a gesture is under way (a drag on the canvas, in the
// timeline, on a slider) whose end the recovery copy waits for.
bool ButtonHeld()
{
    for (int32_t i = 0; i < gWindowList.fCount; i++) {
        const QV_Wnd* window = WindowOfHandle(static_cast<PlatWindow*>(gWindowList.fItems[i]));
        if (window && (window->fLeftDown || window->fMiddleDown || window->fRightDown))
            return true;
    }
    return false;
}

// The steady clock does not jump when the system time is set. Its starting point is arbitrary, so
// only differences between two readings mean anything.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The rectangle is a placeholder until the screen is measured. A window without a handle returns
// early with its pointers already null, so that Vorn::Startup can delete it. The main layer is
// made later, in Opened, and the panels in TogglePanel.
VornWnd::VornWnd(const char* commandLine)
    : QV_Wnd(kNormalWindow, AppTitle(), true, nullptr, 32, 32, 287, 159)
    , fCommandLinePath(commandLine ? commandLine : "")
    , fMainLayer(nullptr)
    , fLayerWnd(nullptr)
    , fToolWnd(nullptr)
    , fTimelineWnd(nullptr)
    , fStyleWnd(nullptr)
    , fToolEntry(nullptr)
{
    gVornWnd = this;
    if (gApp)
        gApp->fMainWindow = this;
    fStartupPath = AppFolder();
    fStartupPath.Append("Startup");
    fStartupPath.Append("StartupFile.celv");
    if (!fHwnd)
        return;
    const QV_Rect screen = UsableScreenRect();
    // A screen from 0 to 1919 gives a width of 1904, and with the left edge at 8 that leaves 8
    // pixels free on either side, before the frame is counted.
    ResizeTo(screen.right - screen.left - 15, screen.bottom - screen.top - 15);
    MoveOuterTo(screen.left + 8, screen.top + 8);
    fLocationName = "VornWnd";
    fShapeName = "VornWnd";
    LoadRecentFiles();
    Show();
}

// Takes back what Opened handed to the platform and the script services before the window's own
// parts go, so that none of them can reach a half-destroyed window. The global pointers are
// cleared only if they still name this window.
VornWnd::~VornWnd()
{
    // Nor is the document kept at the quit's deadline from now on: it goes with the window.
    WatchDeadlineCopy(nullptr);
    // No snapshot is taken aside of a document this window no longer shows.
    fRunningCopy.Finish();
    PlatSetHandlingGate(nullptr);
    AbandonDrawingImport(this);
    InstallShellScriptServices(nullptr);
    if (gVornWnd == this)
        gVornWnd = nullptr;
    if (gApp && gApp->fMainWindow == this)
        gApp->fMainWindow = nullptr;
    // The canvas views go with the layer, before the document they show.
    if (fMainLayer) {
        // Taken out of the window first, so that the window does not keep a pointer to a deleted
        // layer.
        RemoveLayer(fMainLayer);
        delete fMainLayer;
        fMainLayer = nullptr;
    }
}

// Sets up scripts, services and the recovery copy, then the main layer, and only then a document,
// which needs the layer to be shown in. Three sources are tried in order: the file of the command
// line, the start-up document, a new document.
void VornWnd::Opened()
{
    if (gShellHooks.showAbout)
        gShellHooks.showAbout(this, 3);
    if (Vorn* app = TheApp(); app && app->fScriptRegistry)
        app->fScriptRegistry->LoadScripts();
    InstallShellScriptServices(this);
    if (gShellHooks.installScriptServices)
        gShellHooks.installScriptServices(this);
    // Once a second: the interval a copy may lag behind is counted in whole seconds.
    AddTimer(1.0f, this, kRunningCopyLook);
    // The copies' snapshots are taken while the window waits for events, not in its handlers.
    fRunningCopy.TakeAside(fWndMutex);
    PlatSetHandlingGate(&RunningCopy::PassGate);
    // A quit this thread cannot answer in time still keeps the document where it can.
    WatchDeadlineCopy(this);
    const QV_Rect bounds = Bounds();
    fMainLayer = new MainLayer(this, bounds.left, bounds.top, bounds.right, bounds.bottom);
    AddLayer(fMainLayer);
    if (!fCommandLinePath.IsEmpty()) {
        OpenFile(fCommandLinePath.CString());
        // Told after the opening, so this notice follows anything OpenFile had to say about the
        // first document.
        TellOtherDocumentsNotOpened();
        // A folder, device or missing file named there was said; the program then goes on as a
        // start without one does. A damaged file leaves no document, as an Open of it does.
        if (fDocument || PlatKindOfFile(fCommandLinePath.CString()) == PlatFileKind::kRegular)
            return;
    }
    // A start-up document that stands there but cannot be opened (a folder, damaged, not to be
    // read) says why as an Open does; the start then goes on with a new document.
    if (!PlatNameIsAbsent(fStartupPath.CString())) {
        OpenStartupDocument(fStartupPath.CString());
        if (fDocument) {
            if (fMainLayer)
                fMainLayer->RefreshViews();
            return;
        }
    }
    NewDocument();
}

// Returns the window's own pointer by reference, so that callers can fill or clear it. Style
// leaves the switch by break and shares the last return, which also gives every path a result.
ShellPanel*& VornWnd::PanelField(PanelKind kind)
{
    switch (kind) {
    case PanelKind::Tools:
        return fToolWnd;
    case PanelKind::Layers:
        return fLayerWnd;
    case PanelKind::Timeline:
        return fTimelineWnd;
    case PanelKind::Style:
        break;
    }
    return fStyleWnd;
}

// A docked panel floats, a floating one docks, and a missing one is made; an existing panel is
// never closed here. A panel that is neither docked nor floating is left alone.
void VornWnd::TogglePanel(PanelKind kind)
{
    if (!fMainLayer)
        return;
    ShellPanel*& panel = PanelField(kind);
    if (panel && panel->fDockLayer) {
        panel->Float();
        return;
    }
    if (panel && panel->fFloatWindow) {
        panel->Dock(fMainLayer, PanelFollowFlags(kind));
        return;
    }
    if (panel)
        return;
    panel = MakePanel(kind, this, fDocument);
    // Starts as true, so a panel with no stored choice is docked. Closed and WindowClosed write
    // the same key.
    bool docked = true;
    Settings()->FindBool(PanelDockedKey(kind), docked);
    if (docked)
        panel->Dock(fMainLayer, PanelFollowFlags(kind));
    else
        panel->Float();
    if (kind == PanelKind::Tools)
        panel->UpdateToolButtons();
}

void VornWnd::HandleMessage(QV_Message* message)
{
    if (!message)
        return;
    const int32_t what = message->fWhat;
    if (what == kAskLayerScripts) {
        AskLayerScripts();
        return;
    }
    if (what == kRunningCopyLook) {
        // Playing, the window is as busy as in a gesture: a copy taken meanwhile would hold frames.
        const bool playing = fMainLayer && fMainLayer->fPlaying;
        KeepRunningCopy(SteadySeconds(), ButtonHeld() || playing, PlatMsSinceInput() / 1000.0);
        return;
    }
    QV_String pathText;
    const char* path = MessagePath(message, pathText);
    // The first of these to return true ends the handling, so an id that two of them know goes to
    // the earlier one. pathText must stay alive through all of them, since path points into it.
    if (RouteRangedMessage(message) || RunCommandRow(what, path) || HandleWindowCommand(message)
        || HandleRedrawMessage(what))
        return;
    if (gShellHooks.handleCommand) {
        // The dialogs of later libraries (Insert Text, Insert Object): an OK that changed nothing
        // keeps no step and leaves the document unmodified.
        VornDoc* doc = fDocument;
        const VornDoc::EditMark mark = doc ? doc->MarkEdit() : VornDoc::EditMark {};
        const bool handled = gShellHooks.handleCommand(this, what, path);
        // The command may have closed or replaced the document, and doc would then point to one
        // that is gone; the comparison keeps the mark from being used on it.
        if (doc && doc == fDocument)
            doc->DropUnchangedStep(mark);
        if (handled)
            return;
    }
    // Ids of the window's own command ranges that nobody took end here and do not reach the base
    // window.
    if ((what > CMD_NEW && what <= CMD_RECENT_LAST) || (what >= MSG_REDRAW_VIEWS && what <= CMD_STEP_FORWARD))
        return;
    QV_Wnd::HandleMessage(message);
}

// Handles ids that come in bands, where the offset in the band carries the meaning: CMD_TOOL_FIRST
// + 3 is the tool at index 3. An id inside a band counts as handled even when its target is
// missing, so it cannot go on to the command table.
bool VornWnd::RouteRangedMessage(QV_Message* message)
{
    const int32_t what = message->fWhat;
    if (what >= CHANNEL_FIRST && what <= CHANNEL_LAST) {
        if (fTimelineWnd)
            fTimelineWnd->HandleMessage(message);
        return true;
    }
    if (what >= CMD_TOOL_FIRST && what <= CMD_TOOL_LAST) {
        Vorn* app = TheApp();
        // An id beyond the current list (a palette built from an older one) selects nothing.
        ToolScript* tool
            = app && app->fScriptRegistry ? app->fScriptRegistry->ToolAt(what - CMD_TOOL_FIRST) : nullptr;
        if (tool && tool->fSpacer)
            return true;
        // A button tool acts at once and leaves fToolEntry alone, so the tool in use stays the
        // current one. Any other tool is remembered there for ReselectTool.
        if (tool && tool->fButton) {
            if (fMainLayer)
                fMainLayer->HandleMessage(message);
        } else if (tool) {
            fToolEntry = tool;
            if (fMainLayer)
                fMainLayer->SelectTool(tool);
        }
        return true;
    }
    if (what >= ScriptRegistry::kFirstScriptMessage && what <= ScriptRegistry::kLastScriptMessage) {
        if (fMainLayer)
            fMainLayer->HandleMessage(message);
        return true;
    }
    return false;
}

// These commands are kept out of the table because some need the message itself or work around the
// call. Returns false for ids it does not know, so that HandleMessage can try further.
bool VornWnd::HandleWindowCommand(QV_Message* message)
{
    switch (message->fWhat) {
    case MSG_QUIT:
        if (QuitRequested() && gApp)
            gApp->Quit();
        return true;
    case MSG_SESSION_END:
        // Nothing can be asked any more: the work first, then what cannot finish.
        KeepUnsavedWork();
        if (gShellHooks.abandonExports)
            gShellHooks.abandonExports(this);
        return true;
    case CMD_PREFERENCES:
        // The whole message is passed on, since it can carry details such as the ActivateTab
        // number that the video upload adds.
        if (fMainLayer)
            fMainLayer->HandleMessage(message);
        // A changed choice for documents' scripts changes what the held note promises.
        NoteHeldLayerScripts();
        return true;
    case MSG_FRAME_CHANGED:
    case CMD_STOP:
    case CMD_STEP_FORWARD:
        if (fMainLayer)
            fMainLayer->HandleMessage(message);
        return true;
    default:
        return false;
    }
}

// Turns the redraw and refresh ids into calls on the main layer and the panels. An id from this
// list counts as handled even before the layer exists, when there is nothing to draw.
bool VornWnd::HandleRedrawMessage(int32_t what)
{
    switch (what) {
    case MSG_UPDATE_CONTROLS:
        if (fMainLayer)
            fMainLayer->PostMessage(MSG_UPDATE_CONTROLS);
        return true;
    case MSG_REDRAW_VIEWS:
        if (fMainLayer)
            fMainLayer->RefreshViews();
        // A tool's own widgets and the script commands redraw through here, keys made or not.
        if (fTimelineWnd)
            fTimelineWnd->FollowKeys();
        return true;
    case MSG_REDRAW_NOW:
        if (fMainLayer) {
            // Drawn and flushed inside this call, for callers that cannot wait for the main loop;
            // only the update of the controls is posted.
            fMainLayer->Draw();
            fMainLayer->Flush();
            fMainLayer->RefreshViews();
            fMainLayer->PostMessage(MSG_UPDATE_CONTROLS);
        }
        return true;
    case MSG_REFRESH_PANELS:
    case MSG_REFRESH_AFTER_SELECTION:
        if (fMainLayer)
            fMainLayer->RefreshPanels(what == MSG_REFRESH_AFTER_SELECTION);
        return true;
    case MSG_DOCUMENT_CHANGED:
        DocumentChangedEverywhere();
        return true;
    case MSG_FOCUS_CANVAS:
        if (fMainLayer && fMainLayer->fCurrentView)
            fMainLayer->fCurrentView->SetFocus(true);
        return true;
    default:
        return false;
    }
}

// Tells everything that shows the document. The panels get a posted message and react once the
// main loop comes to it, while the layer's audio tracks are updated at once.
void VornWnd::DocumentChangedEverywhere()
{
    if (fMainLayer) {
        fMainLayer->UpdateAudioTracks();
        fMainLayer->HoldStaticAnswer(fMainLayer->fPlaying);
    }
    for (ShellPanel* panel : { fLayerWnd, fToolWnd, fTimelineWnd, fStyleWnd }) {
        if (panel)
            panel->PostMessage(MSG_DOCUMENT_CHANGED);
    }
    // Windows of later subsystems (the Actions window) follow the document too.
    if (gShellHooks.handleCommand)
        gShellHooks.handleCommand(this, MSG_DOCUMENT_CHANGED, nullptr);
    if (fMainLayer)
        fMainLayer->PostMessage(MSG_UPDATE_CONTROLS);
}

// Despite its name this calls the hook at once; without a hook the command is dropped. Some table
// rows name it directly, and other handlers call it after their own checks.
void VornWnd::Later(int32_t what, const char* path)
{
    if (gShellHooks.handleCommand)
        gShellHooks.handleCommand(this, what, path);
}

// Returns true, with the alert already shown, when one more layer of the kind would be too many.
// Every id but CMD_IMPORT_MOVIE is counted as audio, so callers must keep images out. With one
// audio layer the count 1 is below 2 and the import goes on.
bool VornWnd::CountLimitReached(int32_t what)
{
    if (!fDocument)
        return false;
    QV_ArrayList layers;
    if (what == CMD_IMPORT_MOVIE) {
        fDocument->CollectMovieLayers(layers, nullptr);
        if (layers.fCount < 1)
            return false;
        ShowAlert(ALERT_WARNING, Localize("/Windows/Main/MaxVideoLayers=No more than one video layer is allowed."),
            nullptr, nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
        return true;
    }
    fDocument->CollectAudioLayers(layers, nullptr);
    if (layers.fCount < 2)
        return false;
    ShowAlert(ALERT_WARNING, Localize("/Windows/Main/MaxAudioLayers=No more than 2 audio layers are allowed."), nullptr,
        nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
    return true;
}

// The callers make sure there is a document. The mesh layer goes beside the selected layer, inside
// that layer's group if it has one, and otherwise to the top level.
void VornWnd::ImportObj(const char* path)
{
    VornLayer* selected = fDocument->GetSelectedLayer();
    auto* layer = new Mesh3DLayer();
    layer->SetSourceMesh(path);
    layer->SetName(QV_Path(path).FileName().CString());
    // Called before the insertion, so that the undo step is prepared from the document without the
    // new layer.
    fDocument->PrepAddUndo(selected ? selected->Parent() : nullptr);
    if (selected && selected->Parent())
        selected->Parent()->InsertLayer(layer, selected, true);
    else
        fDocument->InsertLayer(layer, selected, true);
    fDocument->SetSelLayer(layer);
    layer->SetCurFrame(0);
    layer->SetCurFrame(fDocument->CurFrame());
    fDocument->SetDirty();
    fDocument->SetCurFrame(fDocument->CurFrame());
    PostMessage(MSG_DOCUMENT_CHANGED);
    PostMessage(MSG_REFRESH_PANELS);
    const QV_String notice = layer->InwardWindingNotice();
    if (!notice.IsEmpty())
        ShowAlert(ALERT_INFO, notice.CString(), nullptr, nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
}

void VornWnd::OpenPage(const QV_Path& page)
{
    if (!OpenHelpPage(page))
        ShowAlert(ALERT_WARNING, MissingHelpPageLine(), page.CString(), nullptr, Localize("/Strings/OK=OK"), nullptr,
            nullptr);
}

// The commands of the main window's menus.

void VornWnd::NewCommand(int32_t, const char*)
{
    NewDocument();
}

void VornWnd::OpenCommand(int32_t, const char* path)
{
    if (path) {
        OpenFile(path);
        return;
    }
    // The document stays until another is really opened: the question comes after the choice.
    RunOpenFileDialog(Localize("/Windows/Main/Open=Open"), this, this, CMD_OPEN,
        (QV_String(AppTitle()) + " Files").CString(), kOpenPattern);
}

void VornWnd::OpenRecentCommand(int32_t what, const char*)
{
    // Held as a value of its own, so the path stays good even if opening the file rearranges the
    // list. RunCommandRow passes only ids of the row's range, which keeps the index between 0 and
    // kRecentFileCount - 1.
    const QV_Path recent = fRecentFiles[what - CMD_RECENT_FIRST];
    if (!recent.IsEmpty())
        OpenFile(recent.CString());
}

void VornWnd::CloseCommand(int32_t, const char*)
{
    CloseDocument();
}

void VornWnd::SaveCommand(int32_t, const char*)
{
    SaveDocument();
}

void VornWnd::SaveAsCommand(int32_t, const char* path)
{
    if (!fDocument)
        return;
    if (path)
        SaveAs(path);
    else
        RunSaveAsDialog();
}

void VornWnd::ProjectSettingsCommand(int32_t, const char*)
{
    if (fDocument)
        RunProjectSettings();
}

void VornWnd::RenderWindowCommand(int32_t what, const char* path)
{
    // Playback stops before a window renders the document.
    if (fMainLayer)
        fMainLayer->PostMessage(CMD_STOP);
    // Batch export works without an open document, which is also why its table row needs nothing;
    // the other commands served here require one.
    if (what == CMD_BATCH_EXPORT || fDocument)
        Later(what, path);
}

void VornWnd::UploadVideoCommand(int32_t, const char* path)
{
    RunVideoUpload(this, path);
}

void VornWnd::WebPageCommand(int32_t what, const char*)
{
    OpenWebCommand(what);
}

void VornWnd::ImportDocumentCommand(int32_t what, const char* path)
{
    if (path) {
        Later(what, path);
        return;
    }
    RunOpenFileDialog(Localize("/Windows/Main/Import=Import"), this, this, CMD_IMPORT_OBJECT,
        (QV_String(AppTitle()) + " Files").CString(), "*.celv;*.vorn");
}

// Serves images, movies and audio. The layer limit is tested before the chooser opens and again
// when the path comes back, because the document may have changed in between.
void VornWnd::ImportMediaCommand(int32_t what, const char* path)
{
    if (what != CMD_IMPORT_AUDIO && !fDocument)
        return;
    if (what != CMD_IMPORT_IMAGE && CountLimitReached(what))
        return;
    if (path) {
        // A file whose media type does not fit the command is ignored without a message. Audio is
        // passed on whatever type is found.
        const QV_String media = MediaTypeOf(path);
        if ((what == CMD_IMPORT_IMAGE && media == "image") || (what == CMD_IMPORT_MOVIE && media == "video")
            || what == CMD_IMPORT_AUDIO)
            Later(what, path);
        return;
    }
    if (what == CMD_IMPORT_IMAGE)
        RunOpenFileDialog(Localize("/Windows/Main/SelectImage=Select Image"), this, this, what, "Image Files",
            ImageOpenFilter.CString());
    else if (what == CMD_IMPORT_MOVIE)
        RunOpenFileDialog(Localize("/Windows/Main/SelectMovie=Select Movie"), this, this, what, "Movie Files",
            kMoviePattern);
    else
        RunOpenFileDialog(Localize("/Windows/Main/SelectAudioFile=Select Audio File"), this, this, what,
            "Audio Files", "*.wav;*.aif;*.aiff;*.au;*.snd;*.mp3;*.m4a;*.mid;*.midi;*.m4p;*.m4b");
}

void VornWnd::ImportVectorCommand(int32_t what, const char* path)
{
    if (!fDocument)
        return;
    if (path) {
        Later(what, path);
        return;
    }
    RunOpenFileDialog(Localize("/Windows/Main/Import=Import"), this, this, what,
        what == CMD_IMPORT_ILLUSTRATOR ? "Illustrator Files" : "EPS Files",
        what == CMD_IMPORT_ILLUSTRATOR ? "*.ai;*.AI" : "*.eps;*.EPS;*.epsf;*.ps");
}

// The image goes straight to the canvas hook for the current view, not through Later. Without a
// view or a hook, or for a file that is not an image, nothing happens.
void VornWnd::TracingImageCommand(int32_t, const char* path)
{
    if (!fDocument)
        return;
    if (path) {
        if (MediaTypeOf(path) == "image" && fMainLayer && fMainLayer->fCurrentView
            && gShellHooks.canvasCommand)
            gShellHooks.canvasCommand(fMainLayer->fCurrentView, CMD_TRACING_IMAGE_FILE, path);
        return;
    }
    RunOpenFileDialog(Localize("/Windows/Main/SelectTracingImage=Select Tracing Image"), this, this,
        CMD_TRACING_IMAGE_FILE, "Image Files", ImageOpenFilter.CString());
}

void VornWnd::ImportObjCommand(int32_t, const char* path)
{
    if (!fDocument)
        return;
    if (path)
        ImportObj(path);
    else
        RunOpenFileDialog(
            Localize("/Windows/Main/Import=Import"), this, this, CMD_IMPORT_OBJ, "OBJ Files", "*.obj");
}

void VornWnd::HelpPageCommand(int32_t what, const char*)
{
    // The last choice stands for every remaining id, which by the table is only
    // CMD_OPEN_CONTENT_LIBRARY. A further help page therefore needs its own condition here as well
    // as a row.
    OpenPage(what == CMD_HELP             ? UserGuidePath()
            : what == CMD_QUICK_START     ? QuickStartGuidePath()
            : what == CMD_SCRIPT_LIMITS   ? ScriptLimitsPath()
                                          : ContentLibraryPath());
}

void VornWnd::WelcomeScreenCommand(int32_t, const char*)
{
    if (gShellHooks.showWelcomeScreen)
        gShellHooks.showWelcomeScreen(this);
}

void VornWnd::ScriptDocsCommand(int32_t, const char* path)
{
    if (path) {
        GenerateScriptDocs(path);
        return;
    }
    RunOpenFileDialog("Select Structure File", this, this, CMD_SCRIPT_DOCS, nullptr, nullptr);
}

void VornWnd::LibraryCommand(int32_t, const char*)
{
    if (gShellHooks.toggleLibrary)
        gShellHooks.toggleLibrary(this);
}

void VornWnd::LuaConsoleCommand(int32_t, const char*)
{
    // An open console may be hidden behind other windows: it comes to the front.
    if (QV_LuaConsole* open = QV_LuaConsole::Current())
        open->Show();
    else
        QV_LuaConsole::Open();
}

void VornWnd::AboutCommand(int32_t, const char*)
{
    if (gShellHooks.showAbout)
        gShellHooks.showAbout(this, 0);
}

// The main window's commands, and what each needs to be enabled in the menus. A row of a
// numbered menu (Open Recent) answers `count` ids from its command on, and its handler tells
// the items apart by the id.
struct VornWnd::CommandRow {
    int32_t command;
    // The path is null when the message carried none. The id is passed as well, because several
    // rows share one handler.
    void (VornWnd::*run)(int32_t what, const char* path);
    // Read by EnableCommands only. RunCommandRow does not test it, so a handler that cannot work
    // without a document has to check fDocument itself.
    uint32_t needs;
    int32_t count = 1;
};

// Both the dispatch and the menu states are read from this table, so one row is enough to give a
// command its handler and its enabling rule. The first row that matches wins, so the id ranges
// must not overlap.
const VornWnd::CommandRow VornWnd::kCommandRows[] = {
    { CMD_NEW, &VornWnd::NewCommand, NEEDS_NOTHING },
    { CMD_OPEN, &VornWnd::OpenCommand, NEEDS_NOTHING },
    { CMD_RECENT_FIRST, &VornWnd::OpenRecentCommand, NEEDS_NOTHING, kRecentFileCount },
    { CMD_CLOSE, &VornWnd::CloseCommand, NEEDS_DOCUMENT },
    { CMD_SAVE, &VornWnd::SaveCommand, NEEDS_DOCUMENT },
    { CMD_SAVE_AS, &VornWnd::SaveAsCommand, NEEDS_DOCUMENT },
    { CMD_PROJECT_SETTINGS, &VornWnd::ProjectSettingsCommand, NEEDS_DOCUMENT },
    { CMD_QUICK_PREVIEW, &VornWnd::RenderWindowCommand, NEEDS_DOCUMENT },
    { CMD_PREVIEW, &VornWnd::RenderWindowCommand, NEEDS_DOCUMENT },
    { CMD_EXPORT_ANIMATION, &VornWnd::RenderWindowCommand, NEEDS_DOCUMENT },
    { CMD_UPLOAD_VIDEO, &VornWnd::UploadVideoCommand, NEEDS_DOCUMENT },
    { CMD_BATCH_EXPORT, &VornWnd::RenderWindowCommand, NEEDS_NOTHING },
    { CMD_IMPORT_OBJECT, &VornWnd::ImportDocumentCommand, NEEDS_DOCUMENT },
    { CMD_IMPORT_IMAGE, &VornWnd::ImportMediaCommand, NEEDS_DOCUMENT },
    { CMD_IMPORT_MOVIE, &VornWnd::ImportMediaCommand, NEEDS_DOCUMENT },
    { CMD_IMPORT_ILLUSTRATOR, &VornWnd::ImportVectorCommand, NEEDS_DOCUMENT },
    { CMD_IMPORT_EPS, &VornWnd::ImportVectorCommand, NEEDS_DOCUMENT },
    { CMD_TRACING_IMAGE_FILE, &VornWnd::TracingImageCommand, NEEDS_DOCUMENT },
    { CMD_IMPORT_AUDIO, &VornWnd::ImportMediaCommand, NEEDS_DOCUMENT },
    { CMD_IMPORT_OBJ, &VornWnd::ImportObjCommand, NEEDS_DOCUMENT },
    { CMD_ACTIONS, &VornWnd::Later, NEEDS_NOTHING },
    { CMD_HELP, &VornWnd::HelpPageCommand, NEEDS_NOTHING },
    { CMD_ABOUT_SCRIPTS, &VornWnd::Later, NEEDS_NOTHING },
    // Their items are enabled once, by whether the installation gave their addresses.
    { CMD_BUY_CONTENT, &VornWnd::WebPageCommand, NEEDS_NOTHING },
    { CMD_CHECK_FOR_UPDATES, &VornWnd::WebPageCommand, NEEDS_NOTHING },
    { CMD_ONLINE_TUTORIALS, &VornWnd::WebPageCommand, NEEDS_NOTHING },
    { CMD_WELCOME_SCREEN, &VornWnd::WelcomeScreenCommand, NEEDS_NOTHING },
    { CMD_OPEN_CONTENT_LIBRARY, &VornWnd::HelpPageCommand, NEEDS_NOTHING },
    { CMD_SCRIPT_DOCS, &VornWnd::ScriptDocsCommand, NEEDS_NOTHING },
    { CMD_QUICK_START, &VornWnd::HelpPageCommand, NEEDS_NOTHING },
    { CMD_SCRIPT_LIMITS, &VornWnd::HelpPageCommand, NEEDS_NOTHING },
    { CMD_ABOUT, &VornWnd::AboutCommand, NEEDS_NOTHING },
    { CMD_TOOLS_PANEL, &VornWnd::PanelCommand<PanelKind::Tools>, NEEDS_NOTHING },
    { CMD_LAYERS_PANEL, &VornWnd::PanelCommand<PanelKind::Layers>, NEEDS_NOTHING },
    { CMD_TIMELINE_PANEL, &VornWnd::PanelCommand<PanelKind::Timeline>, NEEDS_NOTHING },
    { CMD_STYLE_PANEL, &VornWnd::PanelCommand<PanelKind::Style>, NEEDS_NOTHING },
    { CMD_LIBRARY, &VornWnd::LibraryCommand, NEEDS_NOTHING },
    { CMD_LUA_CONSOLE, &VornWnd::LuaConsoleCommand, NEEDS_NOTHING },
};

// The end of a range is exclusive: a row that starts at 500 with a count of 10 takes 500 to 509,
// and 510 is left for another row. True means a row was found, whatever its handler then did.
bool VornWnd::RunCommandRow(int32_t what, const char* path)
{
    for (const CommandRow& row : kCommandRows) {
        if (what >= row.command && what < row.command + row.count) {
            (this->*row.run)(what, path);
            return true;
        }
    }
    return false;
}

// Goes through every single id of a numbered row, so each item of Open Recent is set on its own.
// The have bits say what is present now, to be compared with the needs of the row.
void VornWnd::EnableCommands(QV_MenuBar* bar, uint32_t have)
{
    for (const CommandRow& row : kCommandRows) {
        for (int32_t i = 0; i < row.count; i++)
            EnableByNeeds(bar, row.command + i, row.needs, have);
    }
}

void VornWnd::RunProjectSettings()
{
    auto* dialog = new ProjDlog(fDocument, this);
    const int32_t result = dialog->DoModal();
    // Only an OK gives the timeline the document again. The three messages below are posted after
    // Cancel too.
    if (result == MSG_OK && fTimelineWnd)
        fTimelineWnd->SetDocument(fDocument);
    PostMessage(MSG_REDRAW_VIEWS);
    PostMessage(MSG_DOCUMENT_CHANGED);
    PostMessage(MSG_UPDATE_CONTROLS);
    (void)result;
}

// Runs the session-end branch by a direct call, so the work is kept before Quit. QuitRequested is
// passed over, since it could ask a question that a vanished window cannot show.
void VornWnd::Vanished()
{
    QV_Message end(MSG_SESSION_END);
    HandleWindowCommand(&end);
    if (gApp)
        gApp->Quit();
}

// The base window is asked first, and MayQuit comes into play only if it agrees. Either of them
// can keep the program open.
bool VornWnd::QuitRequested()
{
    if (!QV_Wnd::QuitRequested())
        return false;
    return MayQuit();
}

// Without the hook there are no export windows to object, so the answer is yes.
bool VornWnd::ExportWindowsMayQuit()
{
    return !gShellHooks.exportWindowsMayQuit || gShellHooks.exportWindowsMayQuit(this);
}

void VornWnd::DocumentClosed()
{
    if (gShellHooks.documentClosed)
        gShellHooks.documentClosed(this);
}

// The pointer is only compared, never followed, so it may name a window already being destroyed. A
// match is stored as not docked and its field cleared, so the next TogglePanel makes a new,
// floating panel.
void VornWnd::WindowClosed(void* window)
{
    if (!window)
        return;
    for (PanelKind kind : { PanelKind::Layers, PanelKind::Tools, PanelKind::Timeline, PanelKind::Style }) {
        ShellPanel*& panel = PanelField(kind);
        if (panel == window) {
            Settings()->AddBool(PanelDockedKey(kind), false);
            panel = nullptr;
            if (fMainLayer)
                fMainLayer->Arrange();
        }
    }
}

// Stores the state of the panels and the library, closes them and the extra windows, then hides
// this window and ends the run.
void VornWnd::Closed()
{
    for (PanelKind kind : { PanelKind::Layers, PanelKind::Tools, PanelKind::Timeline, PanelKind::Style }) {
        ShellPanel*& field = PanelField(kind);
        ShellPanel* panel = field;
        if (!panel)
            continue;
        // Read before Close, because the answer is needed again afterwards: only docked panels are
        // deleted here.
        const bool docked = panel->fDockLayer != nullptr;
        Settings()->AddBool(PanelDockedKey(kind), docked);
        panel->SaveShape();
        // Cleared before Close, so that a WindowClosed call for this panel finds no match and
        // cannot overwrite the docked setting just stored.
        field = nullptr;
        panel->Close();
        if (docked)
            delete panel;
    }
    if (gShellHooks.closeActions)
        gShellHooks.closeActions(this);
    if (gShellHooks.libraryOpen) {
        const bool open = gShellHooks.libraryOpen(this);
        // Vorn::Startup reads this key to decide whether to open the library again.
        Settings()->AddBool("LibraryWnd_Open", open);
        if (open && gShellHooks.closeLibrary)
            gShellHooks.closeLibrary(this);
    }
    if (gShellHooks.closeExtraWindows)
        gShellHooks.closeExtraWindows(this);
    if (fHwnd)
        PlatWindowHide(fHwnd);
    if (gApp) {
        // With this pointer null, Vorn::Shutdown does not destroy the window a second time.
        gApp->fMainWindow = nullptr;
        // Quitting also destroys the Lua console, which would otherwise outlive the run.
        gApp->Quit();
    } else {
        PlatPostQuit();
    }
}

// The maximum is fixed, while the minimum is added up from the parts docked now, so it changes as
// panels dock and float. Before the main layer exists a plain 300 x 200 is used.
void VornWnd::SizeLimits(QV_Point& minimum, QV_Point& maximum)
{
    maximum = QV_Point { 8192, 8192 };
    if (!fMainLayer) {
        minimum = QV_Point { 300, 200 };
        return;
    }
    // Frame edges are inclusive, so a view from 0 to 29 is 30 high; a missing view counts as 0.
    auto height = [](QV_View* view) { return view ? view->Frame().bottom - view->Frame().top + 1 : 0; };
    auto width = [](QV_View* view) { return view ? view->Frame().right - view->Frame().left + 1 : 0; };
    // The row of playback buttons and fields stands whole inside its bar, one pixel from each end.
    int32_t minWidth = width(fMainLayer->fPlaybackButtons) + 2;
    if (fLayerWnd && fLayerWnd->fDockLayer)
        minWidth += width(fLayerWnd) + 5;
    int32_t minHeight = height(fMainLayer->fToolBar) + height(fMainLayer->fStatusBar);
    // The taller of the Style and Tools panels sets the band, not their sum. With 50 for the tool
    // and status bars, a line of 15 and panels of 100 and 300, the height so far is 50 + 15 + 300
    // + 3 = 368.
    int32_t band = 64;
    if (fStyleWnd && fStyleWnd->fDockLayer)
        band = std::max(band, height(fStyleWnd));
    if (fToolWnd && fToolWnd->fDockLayer)
        band = std::max(band, height(fToolWnd));
    // 15 stands in for the line height while the font is not loaded.
    const int32_t line = gNormalFonts[2] ? gNormalFonts[2]->LineHeight() : 15;
    if (band > 0)
        minHeight += line + band + 3;
    minHeight += height(fMainLayer->fPlaybackBar);
    if (fTimelineWnd && fTimelineWnd->fDockLayer)
        minHeight += line + height(fTimelineWnd) + 3;
    minHeight += 2;
    minimum = QV_Point { minWidth, minHeight };
}

// Never null, so callers need no test. Without an application object the values go into a shared
// message of this function, which is not part of the user settings.
QV_Message* VornWnd::Settings()
{
    static QV_Message none;
    return gApp ? &gApp->fUserSettings : &none;
}

void VornWnd::SetWindowTitle(const char* title)
{
    SetTitle(title);
}

// The pointer leads into the main layer and must not be kept beyond it.
const MovieCountWatch* VornWnd::EditorMovieCounts() const
{
    return fMainLayer ? &fMainLayer->fMovieCountWatch : nullptr;
}

// Gives the document to the panels that exist and then to the main layer. A panel made later
// receives fDocument from TogglePanel.
void VornWnd::AttachDocument(VornDoc* document)
{
    for (ShellPanel* panel : { fLayerWnd, fToolWnd, fTimelineWnd, fStyleWnd }) {
        if (panel)
            panel->SetDocument(document);
    }
    if (fMainLayer)
        fMainLayer->SetDocument(document);
}

// The counterpart of AttachDocument. A drawing import under way is abandoned first, then the
// panels and the layer let go of the document. fToolEntry is left as it is, so ReselectTool can
// bring the tool back afterwards.
void VornWnd::WithdrawDocument()
{
    AbandonDrawingImport(this);
    for (ShellPanel* panel : { fLayerWnd, fToolWnd, fTimelineWnd, fStyleWnd }) {
        if (panel)
            panel->SetDocument(nullptr);
    }
    if (fMainLayer) {
        fMainLayer->SelectTool(nullptr);
        fMainLayer->ClearDocument();
    }
}

void VornWnd::TellOtherDocumentsNotOpened()
{
    if (gOtherCommandLinePaths.empty())
        return;
    QV_String names;
    for (const QV_String& path : gOtherCommandLinePaths) {
        if (!names.IsEmpty())
            names.Append(", ");
        names.Append(path);
    }
    // Emptied once the names are joined, so a later call finds nothing and the notice appears only
    // once. Two extra files read as "a.celv, b.celv".
    gOtherCommandLinePaths.clear();
    ShowAlert(ALERT_INFO,
        Localize("/Windows/Main/OneDocumentAtATime=Celvane shows one document at a time: only the first document named was opened."),
        Localize("/Windows/Main/NotOpened=Not opened:"), names.CString(), Localize("/Strings/OK=OK"), nullptr, nullptr);
}

int32_t VornWnd::ShowAlert(int32_t kind, const char* line1, const char* line2, const char* line3,
    const char* button1, const char* button2, const char* button3)
{
    // A window without a handle cannot own an alert, so the alert then gets no owner.
    return Alert(fHwnd ? this : nullptr, kind, line1, line2, line3, button1, button2, button3);
}

int32_t VornWnd::ShowAlertDefaulting(int32_t defaultButton, int32_t kind, const char* line1, const char* line2,
    const char* line3, const char* button1, const char* button2, const char* button3)
{
    return AlertDefaulting(fHwnd ? this : nullptr, defaultButton, kind, line1, line2, line3, button1, button2, button3);
}

void VornWnd::ShowLayerScriptsNote(const char* note)
{
    if (fMainLayer)
        fMainLayer->ShowStatusNote(note);
}

// Proposes a name in the document's own folder. The choice comes back as CMD_SAVE_AS with a path,
// which SaveAsCommand hands to SaveAs.
void VornWnd::RunSaveAsDialog()
{
    if (!fDocument)
        return;
    const QV_String folder = fDocument->Path().Folder();
    const QV_String name = ProposedSaveName(fDocument->Name().CString());
    RunSaveFileDialog(
        Localize("/Windows/Main/SaveAs=Save As"), this, this, CMD_SAVE_AS, name.CString(), folder.CString());
}

void VornWnd::AskLayerScriptsSoon()
{
    // Asked inside the start-up's own modal windows, the question would stand before a window
    // that is not shown yet.
    if (!fStartupDone) {
        // However often this is asked during the start, one flag remains and StartupDone posts one
        // question. Vorn::Startup also reads the flag, to hold back the welcome screen.
        fLayerScriptsToAsk = true;
        return;
    }
    PostMessage(kAskLayerScripts);
}

// Called at the end of Vorn::Startup. From here on AskLayerScriptsSoon posts its question
// directly.
void VornWnd::StartupDone()
{
    fStartupDone = true;
    if (fLayerScriptsToAsk) {
        fLayerScriptsToAsk = false;
        PostMessage(kAskLayerScripts);
    }
}

void VornWnd::LayerScriptsAllowed()
{
    PostMessage(MSG_REDRAW_VIEWS);
}

void VornWnd::RecentFilesChanged()
{
    if (fMainLayer)
        fMainLayer->UpdateRecentMenu();
}

// Selects again the tool last chosen through a tool id. Before any choice fToolEntry is null,
// which clears the selection, as in WithdrawDocument.
void VornWnd::ReselectTool()
{
    if (fMainLayer)
        fMainLayer->SelectTool(fToolEntry);
}

void VornWnd::SelectToolByName(const char* name)
{
    if (fMainLayer)
        fMainLayer->SelectToolByName(name);
}
