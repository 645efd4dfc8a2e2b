/*
 * Carries out the preview, export and batch commands and keeps track of the windows they open.
 * Export and render windows sit in two lists through the register and unregister calls, and the
 * batch window in gBatchWnd. Closing, quitting and abandoning work from these: they walk copies of
 * the lists, because destroying a window takes it out of its list.
 */
#include "export_windows.h"

#include <algorithm>
#include <vector>

#include "anim_dlog.h"
#include "anim_wnd.h"
#include "batch_wnd.h"
#include "command_ids.h"
#include "export_formats.h"
#include "main_layer.h"
#include "message_ids.h"
#include "plat_window.h"
#include "qv_dc.h"
#include "render_settings.h"
#include "render_wnd.h"
#include "vorn_wnd.h"
#include "vorndoc.h"

// While this is set, the batch command shows the window again instead of making a second one.
BatchWnd* gBatchWnd = nullptr;

namespace {

std::vector<AnimWnd*> gExportWindows;
std::vector<RenderWnd*> gRenderWindows;

void StopPlayback(VornWnd* owner)
{
    if (owner && owner->fMainLayer)
        owner->fMainLayer->PostMessage(CMD_STOP);
}

void RunExport(VornWnd* owner)
{
    VornDoc* document = owner->fDocument;
    auto* settings = new RenderSettings();
    auto* dialog = new AnimDlog(document, settings, owner);
    // On any answer but OK the settings are deleted here; after OK the pointer goes to the new
    // AnimWnd and is not touched here again.
    if (dialog->DoModal() != MSG_OK) {
        delete settings;
        return;
    }
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    UsableScreenSize(screenWidth, screenHeight);
    int32_t w = 0;
    int32_t h = 0;
    ExportWindowSize(document->Width(), document->Height(), screenWidth, screenHeight, w, h);
    // Centred on the usable size: with a height of 1040 and h = 944, top is 520 - 472 = 48.
    const int32_t top = screenHeight / 2 - (h + 1) / 2;
    const int32_t left = screenWidth / 2 - (w + 1) / 2;
    new AnimWnd(document, settings, owner, left, top, left + w, top + h);
}

} // namespace

void RegisterExportWindow(AnimWnd* window)
{
    gExportWindows.push_back(window);
}

void UnregisterExportWindow(AnimWnd* window)
{
    // Takes out every entry for the window and does nothing when there is none, so a repeated call
    // does no harm.
    gExportWindows.erase(std::remove(gExportWindows.begin(), gExportWindows.end(), window), gExportWindows.end());
}

void RegisterRenderWindow(RenderWnd* window)
{
    gRenderWindows.push_back(window);
}

void UnregisterRenderWindow(RenderWnd* window)
{
    gRenderWindows.erase(std::remove(gRenderWindows.begin(), gRenderWindows.end(), window), gRenderWindows.end());
}

// Newest windows go first, render windows before export windows; the batch window is left open.
void CloseExtraWindows(VornWnd*)
{
    // Copies: each window leaves its list as it is destroyed.
    const std::vector<RenderWnd*> renders = gRenderWindows;
    for (auto window = renders.rbegin(); window != renders.rend(); ++window)
        PlatWindowDestroy((*window)->fHwnd);
    const std::vector<AnimWnd*> exports = gExportWindows;
    for (auto window = exports.rbegin(); window != exports.rend(); ++window)
        PlatWindowDestroy((*window)->fHwnd);
}

void UsableScreenSize(int32_t& width, int32_t& height)
{
    const QV_Rect usable = UsableScreenRect();
    // The rectangle's edges are inclusive, hence the + 1: 0 to 1919 is 1920 pixels.
    width = usable.right - usable.left + 1;
    height = usable.bottom - usable.top + 1;
}

// True means the command is one of these, even when there was no document to run it on or the
// dialog was cancelled; false leaves it to the caller.
bool HandleExportCommand(VornWnd* owner, int32_t command, const char* path)
{
    (void)path;
    switch (command) {
    case CMD_QUICK_PREVIEW:
    case CMD_PREVIEW: {
        StopPlayback(owner);
        if (!owner || !owner->fDocument)
            return true;
        auto* window = new RenderWnd(owner->fDocument, command == CMD_PREVIEW, owner);
        window->RunModal();
        return true;
    }
    case CMD_EXPORT_ANIMATION:
        StopPlayback(owner);
        if (owner && owner->fDocument)
            RunExport(owner);
        return true;
    case CMD_BATCH_EXPORT: {
        StopPlayback(owner);
        if (gBatchWnd) {
            gBatchWnd->Show();
            return true;
        }
        int32_t w = 0;
        int32_t h = 0;
        UsableScreenSize(w, h);
        gBatchWnd = new BatchWnd(owner, w / 2 - 200, h / 2 - 150, w / 2 + 199, h / 2 + 149);
        return true;
    }
    default:
        return false;
    }
}

// Works in two passes: every window is asked before the first is destroyed, so one refusal stops
// the quit while the others keep running. The second pass copies the list anew, since an answer
// may have closed a window.
bool ExportWindowsMayQuit(VornWnd*)
{
    // A copy: an answer may close a window, which leaves the list.
    const std::vector<AnimWnd*> windows = gExportWindows;
    for (AnimWnd* window : windows) {
        if (!window->QuitRequested())
            return false;
    }
    if (gBatchWnd && !gBatchWnd->QuitRequested())
        return false;
    // Agreed: the renders stop now and finish what they wrote, before the program goes.
    for (AnimWnd* window : std::vector<AnimWnd*>(gExportWindows))
        PlatWindowDestroy(window->fHwnd);
    if (gBatchWnd)
        PlatWindowDestroy(gBatchWnd->fHwnd);
    return true;
}

// Asks nothing and cannot be refused. Abandon has to come before the destroy, which by itself lets
// a render finish what it wrote.
void AbandonExports(VornWnd*)
{
    for (AnimWnd* window : std::vector<AnimWnd*>(gExportWindows)) {
        window->Abandon();
        PlatWindowDestroy(window->fHwnd);
    }
    if (gBatchWnd) {
        gBatchWnd->Abandon();
        PlatWindowDestroy(gBatchWnd->fHwnd);
    }
}
