// The main window's ways into imports, text and the small windows of the shell.

#include "periphery_commands.h"

#include "about_wnd.h"
#include "app_prefs.h"
#include "command_ids.h"
#include "drawing_import.h"
#include "eps_import.h"
#include "eps_parser.h"
#include "main_layer.h"
#include "meshlayer.h"
#include "path_builder.h"
#include "qv_app.h"
#include "shell_hooks.h"
#include "text_dlog.h"
#include "text_shapes.h"
#include "vorn_wnd.h"
#include "vorndoc.h"
#include "welcome_wnd.h"

namespace {

void ShowAboutHook(QV_Wnd* owner, int32_t seconds) { ShowAbout(owner, seconds); }

// The shell's progress pane over the window, when the program has one; the function that long
// work reports to, or null.
TextProgress OpenProgress(QV_Wnd* owner, const char* message)
{
    if (!owner || !gShellHooks.openProgress || !gShellHooks.reportProgress)
        return nullptr;
    gShellHooks.openProgress(owner, message);
    return gShellHooks.reportProgress;
}

// Whatever the work reported, the pane goes with it: while it is up the window takes no input.
void CloseProgress(TextProgress progress)
{
    if (progress)
        progress(true, 1);
}

} // namespace

void ImportDrawing(VornWnd* owner, const char* path)
{
    StartDrawingImport(owner, path);
}

bool RunInsertText(VornDoc* document, QV_Wnd* owner)
{
    VornLayer* layer = document ? document->GetSelectedLayer() : nullptr;
    if (!layer || layer->LayerType() != LT_VECTOR)
        return false;
    auto* dialog = new TextDlog(document, owner);
    if (dialog->DoModal() != MSG_OK)
        return false;
    // A font changed or removed since the list was made draws nothing: the person learns why,
    // and the document is left as it was.
    if (!FontFileOpens(ChosenFontFile()))
        return false;
    auto* meshLayer = static_cast<MeshLayer*>(layer);
    PathBuilder builder;
    builder.Init(document->CurFrame(), meshLayer->Mesh());
    const TextProgress progress = OpenProgress(owner, Localize("/Windows/MainLayer/InsertText=Insert Text"));
    document->PrepUndo(layer);
    document->SetDirty();
    BuildTextShapes(gPrefs.insertTextText.CString(), ChosenFontName(), builder, document->Height(),
        gPrefs.insertTextOneFill, gPrefs.insertTextCenterH, 0, progress);
    CloseProgress(progress);
    return true;
}

bool HandlePeripheryCommand(VornWnd* owner, int32_t command, const char* path)
{
    if (!owner)
        return false;
    switch (command) {
    case CMD_IMPORT_ILLUSTRATOR:
    case CMD_IMPORT_EPS:
        ImportDrawing(owner, path);
        return true;
    case CMD_ABOUT_SCRIPTS:
        ShowAboutScripts(owner);
        return true;
    case CMD_WELCOME_SCREEN:
        ShowWelcomeScreen(owner);
        return true;
    default:
        return false;
    }
}

void InstallPeripheryHooks()
{
    SetEPSParser(ReadEPSIntoMesh);
    gShellHooks.showAbout = ShowAboutHook;
    gShellHooks.showWelcomeScreen = ShowWelcomeScreen;
}
