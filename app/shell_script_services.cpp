/*
 * Answers script calls by passing them on to the main window, its main layer, the timeline, the
 * model's shared shape and style, and the font and text functions. InstallShellScriptServices must
 * run with a window before scripts can reach these, and with null before that window is destroyed,
 * since the services hold a plain pointer to it. The main layer and the timeline are looked up
 * through the window at each call, so either may be absent. The grid source needs no window and
 * reads the editor's toggles directly.
 */
#include "shell_script_services.h"

#include <memory>

#include "app_prefs.h"
#include "drawing_import.h"
#include "main_layer.h"
#include "media_report.h"
#include "qv_message.h"
#include "shell_panel.h"
#include "style_panel_refs.h"
#include "text_shapes.h"
#include "vorn_wnd.h"

namespace {

std::unique_ptr<ShellScriptServices> gServices;
ShellGridSource gGrid;

} // namespace

ShellScriptServices::ShellScriptServices(VornWnd* window)
    : fWindow(window)
{
}

bool ShellScriptServices::HasMainWindow()
{
    return fWindow != nullptr;
}

void ShellScriptServices::SendToMainWindow(int32_t what)
{
    // Posted to the window, whereas DispatchToMainLayer calls the layer's handler directly and
    // returns after it has run.
    if (fWindow)
        fWindow->PostMessage(what);
}

bool ShellScriptServices::HasMainLayer()
{
    return fWindow && fWindow->fMainLayer;
}

void ShellScriptServices::DispatchToMainLayer(QV_Message& message)
{
    if (HasMainLayer())
        fWindow->fMainLayer->HandleMessage(&message);
}

bool ShellScriptServices::IsCopyable()
{
    return HasMainLayer() && fWindow->fMainLayer->IsCopyable();
}

bool ShellScriptServices::IsPasteable()
{
    return HasMainLayer() && fWindow->fMainLayer->IsPasteable();
}

void ShellScriptServices::UpdateSelectedChannels()
{
    if (fWindow && fWindow->fTimelineWnd)
        fWindow->fTimelineWnd->UpdateSelectedChannels();
}

bool ShellScriptServices::ImportDrawing(VornDoc* document, const char* path)
{
    return ImportDrawingForScript(fWindow, document, path);
}

// The Style panel keeps both in the model's shared references while it is open.
M_Shape* ShellScriptServices::NewShapeProperties()
{
    // May be null, so a caller tests the result, as StyleNewShape does before copying from it.
    return gNewShapeProperties;
}

M_Style* ShellScriptServices::SelectedDocumentStyle()
{
    return gCurrentDocStyle;
}

int32_t ShellScriptServices::CountFontFamilies()
{
    ReportUnreadableFonts();
    return FontCount();
}

const char* ShellScriptServices::FontFamily(int32_t index)
{
    return FontDisplayName(index);
}

QV_Font* ShellScriptServices::OpenFontByName(const char* family, int32_t pixelSize)
{
    return ScriptOpenFontByName(family, pixelSize);
}

void ShellScriptServices::BuildTextShapes(const char* text, const char* family, int32_t height, bool oneFill,
    bool centered, int32_t line, TextShapeState& state)
{
    ScriptBuildTextShapes(text, family, height, oneFill, centered, line, state);
}

bool ShellGridSource::GridShown()
{
    return gToggles.gridShown;
}

bool ShellGridSource::GridSnapping()
{
    return gToggles.gridSnapping;
}

int32_t ShellGridSource::GridSpacing()
{
    // Kept within 1 to 1024, whatever the preference holds: 0 gives 1, 5000 gives 1024 and 16
    // stays 16.
    return gToggles.gridSize < 1 ? 1 : gToggles.gridSize > 1024 ? 1024 : gToggles.gridSize;
}

void InstallShellScriptServices(VornWnd* window)
{
    if (!window) {
        // Whatever services stand on the window go with it.
        InstallScriptAppServices(nullptr);
        // Freed only after the scripts' pointer has been taken back, so that pointer does not
        // outlive the object.
        gServices.reset();
        SetScriptGridSource(nullptr);
        return;
    }
    gServices = std::make_unique<ShellScriptServices>(window);
    InstallScriptAppServices(gServices.get());
    SetScriptGridSource(&gGrid);
}
