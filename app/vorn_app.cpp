#include "vorn_app.h"

#include <cstdio>
#include <unistd.h>

#include "app_folders.h"
#include "canvas_view.h"
#include "command_ids.h"
#include "console_sink.h"
#include "layer_script_runner.h"
#include "layer_script_trust.h"
#include "m_brush.h"
#include "media_report.h"
#include "message_ids.h"
#include "model_prefs.h"
#include "plat_mutex.h"
#include "plat_window.h"
#include "qv_cursor.h"
#include "qv_message.h"
#include "qv_temp_file.h"
#include "qv_wnd.h"
#include "resource_images.h"
#include "script_registry.h"
#include "shape_style_factory.h"
#include "shell_hooks.h"
#include "vorn_module.h"
#include "vorn_wnd.h"
#include "vorndoc.h"

QV_Cursor* CrossCursor = nullptr;
QV_Cursor* ResizeCursor = nullptr;
QV_Cursor* HResizeCursor = nullptr;
QV_Cursor* VResizeCursor = nullptr;

namespace {

QV_String gAppTitle = "Celvane";
Vorn* gVorn = nullptr;

QV_Cursor* MakeCursor(const char* name)
{
    QV_PixelBuffer* image = GetResourceImage(name);
    return image ? new QV_Cursor(image, 7, 7) : nullptr;
}

void DeleteCursor(QV_Cursor*& cursor)
{
    delete cursor;
    cursor = nullptr;
}

} // namespace

const char* AppTitle()
{
    return gAppTitle.CString();
}

Vorn* TheApp()
{
    return gVorn;
}

Vorn::Vorn()
    : fScriptRegistry(nullptr)
{
    gVorn = this;
    fName = "Celvane Pomra";
    fMainWindow = nullptr;
    ResetPreferences();
    fScriptRegistry = new ScriptRegistry(&fUserSettings, OpenVornModule);
    fLayerScripts = std::make_unique<LayerScriptRunner>(*fScriptRegistry);
}

Vorn::~Vorn()
{
    CloseScripts();
    if (gVorn == this)
        gVorn = nullptr;
}

void Vorn::CloseScripts()
{
    // Layers drawn from now on run no script.
    fLayerScripts.reset();
    delete fScriptRegistry;
    fScriptRegistry = nullptr;
}

void Vorn::Startup(const char* commandLine)
{
    // The interface texts are loaded now, so the title can be looked up.
    gAppTitle = Localize("/Application/Title=Celvane");
    // The cursors need the video layer, which the run has started by now.
    CrossCursor = MakeCursor("curs_crosshair");
    ResizeCursor = MakeCursor("curs_resize");
    HResizeCursor = MakeCursor("curs_hresize");
    VResizeCursor = MakeCursor("curs_vresize");

    // The installation's own scripts are trusted; a document's run once allowed, as the
    // preference says, and what was allowed is kept beside the user settings.
    SharedLayerScriptTrust().AddTrustedFolder(AppFolder().CString());
    QV_Path allowed(UserSettingsPath().Folder().CString());
    allowed.Append("AllowedLayerScripts.txt");
    SharedLayerScriptTrust().SetStorePath(allowed.CString());
    ApplySettingsVersion(fUserSettings);
    ReadPreferences(fUserSettings);
    gCursorsDisabled = gPrefs.disableCursors;
    SetModelPrefSource(&fPrefSource);

    QV_Path brushes = AppFolder();
    brushes.Append("brushes");
    LoadBrushes(brushes.CString());

    QV_String folder;
    if (fUserSettings.FindString("CurrentDirectory", folder) && !folder.IsEmpty()) {
        if (chdir(folder.CString()) != 0) {
            // A folder that is gone is no reason to stop.
        }
    }

    RegisterShapeStyles();
    VornWnd* window = nullptr;
    {
        // The document is drawn once, in the window as laid out with its panels.
        CanvasDrawingHeld held;
        window = new VornWnd(commandLine);
        if (!window->fHwnd) {
            // No display: nothing to run.
            delete window;
            Quit();
            return;
        }
        fMainWindow = window;
        window->PostMessage(CMD_TOOLS_PANEL);
        window->PostMessage(CMD_LAYERS_PANEL);
        window->PostMessage(CMD_TIMELINE_PANEL);
        window->PostMessage(CMD_STYLE_PANEL);
        window->PostMessage(MSG_FRAME_CHANGED);
    }

    // Settings read in part or not at all are said once there is a console to say them in.
    for (const QV_String& problem : fSettingsProblems)
        ConsolePrint(problem.CString(), rgb_color { 255, 0, 0, 255 });
    if (const std::string problem = SharedLayerScriptTrust().StoreProblem(); !problem.empty())
        ConsolePrint(problem.c_str(), rgb_color { 255, 0, 0, 255 });
    // A brush that did not load leaves the strokes drawn with it plain.
    ReportUnreadableBrushes();

    // Work kept when the program was last ended by the system, offered before anything else is
    // asked.
    bool offered = false;
    if (!QV_QuitSignalled()) {
        PlatMutexLock(window->fWndMutex);
        QV_Wnd::Watch watch(window);
        offered = window->OfferRecoveredWork();
        if (watch.Gone())
            return;
        PlatMutexUnlock(window->fWndMutex);
    }

    // The welcome screen greets a start that asks nothing: over a document just recovered, or in
    // front of the question about a document's scripts, it would stand before what the user has
    // to see or answer first.
    const bool asking = offered || window->fLayerScriptsToAsk;
    if (!asking && gPrefs.welcomeScreen && QV_String(Localize("/Strings/Locale=EN")) == "EN"
        && gShellHooks.showWelcomeScreen)
        gShellHooks.showWelcomeScreen(window);

    // After the welcome screen, which runs modally: opened beside it, the library would lie over
    // it, and before the panels are docked it could not find the canvas to stand over.
    bool libraryOpen = true;
    fUserSettings.FindBool("LibraryWnd_Open", libraryOpen);
    if (libraryOpen && gShellHooks.toggleLibrary && !fQuitting)
        window->PostMessage(CMD_LIBRARY);
    window->StartupDone();
}

void Vorn::Shutdown()
{
    if (fMainWindow && fMainWindow->fHwnd)
        PlatWindowDestroy(fMainWindow->fHwnd);
    // Layers drawn from now on run no script; the scripts keep their preferences in the settings,
    // which are written before the scripts' state closes.
    fLayerScripts.reset();
    if (fScriptRegistry)
        fScriptRegistry->UnloadScripts();
    WritePreferences(fUserSettings);
    FreeBrushes();
    SetModelPrefSource(nullptr);
    // Before the video layer closes behind the run.
    DeleteCursor(CrossCursor);
    DeleteCursor(ResizeCursor);
    DeleteCursor(HResizeCursor);
    DeleteCursor(VResizeCursor);
    char folder[4096];
    if (getcwd(folder, sizeof(folder)))
        fUserSettings.AddString("CurrentDirectory", folder);
}

void Vorn::KeepWorkWithoutDisplay()
{
    if (fMainWindow)
        static_cast<VornWnd*>(fMainWindow)->KeepUnsavedWork();
}

void Vorn::SettingsWritten()
{
    CloseScripts();
}

QV_String MixAudioToTempFile(VornDoc* document, int32_t firstFrame, int32_t lastFrame, QV_String* failure)
{
    if (failure)
        *failure = "";
    if (!document)
        return "";
    const QV_String path = TempFileName() + ".wav";
    std::string why;
    if (!document->MixdownAudio(firstFrame, lastFrame, path.CString(), &why)) {
        // A file begun before the failure is no use to anyone.
        std::remove(path.CString());
        if (failure)
            *failure = why.c_str();
        return "";
    }
    return path;
}

void RunApplication()
{
    Vorn application;
    application.Run();
}
