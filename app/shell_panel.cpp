/*
 * Makes the main window's docked panels and answers for their docking edges and settings keys by
 * kind. MakePanel asks the makePanel hook first and falls back on a plain ShellPanel, which only
 * paints its background and holds the document pointer.
 */
#include "shell_panel.h"

#include "app_prefs.h"
#include "command_ids.h"
#include "follow_flags.h"
#include "interface_colors.h"
#include "panel_updates_held.h"
#include "qv_app.h"
#include "qv_graphics.h"
#include "qv_message.h"
#include "vorn_wnd.h"

ShellHooks gShellHooks;

ShellPanel::ShellPanel(PanelKind kind, VornWnd* owner, const char* title, bool persist, int32_t floatKind,
    const char* settingsName, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
    : QV_DockingView(title, persist, floatKind, owner, settingsName, x1, y1, x2, y2)
    , fKind(kind)
    , fMainWindow(owner)
    , fDocument(nullptr)
{
}

ShellPanel::~ShellPanel()
{
    PanelUpdatesHeld::Forget(this);
}

void ShellPanel::SetDocument(VornDoc* document)
{
    fDocument = document;
}

void ShellPanel::SetFrame(int32_t, bool) { }

void ShellPanel::HandleMessage(QV_Message* message)
{
    // Messages in this range end here and never reach the docking view; a null message is passed
    // on to it.
    if (message && message->fWhat >= MSG_UPDATE_CONTROLS && message->fWhat <= CMD_STEP_FORWARD)
        return;
    QV_DockingView::HandleMessage(message);
}

void ShellPanel::FloatingWindowClosed()
{
    if (fMainWindow)
        fMainWindow->WindowClosed(this);
}

void ShellPanel::Draw()
{
    QV_Graphics* graphics = GetGraphics();
    if (graphics) {
        const QV_Rect bounds = Bounds();
        // The background goes down first, since the docking view's own drawing comes on top of it.
        graphics->SetColorStruct(WindowBackground);
        graphics->FillRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
    }
    QV_DockingView::Draw();
}

ShellPanel* MakePanel(PanelKind kind, VornWnd* owner, VornDoc* document)
{
    if (gShellHooks.makePanel) {
        // A panel from the hook is returned as it is: it was handed the document, so SetDocument
        // is not called for it here.
        if (ShellPanel* panel = gShellHooks.makePanel(kind, owner, document))
            return panel;
    }
    ShellPanel* panel = nullptr;
    switch (kind) {
    case PanelKind::Tools:
        panel = new ShellPanel(kind, owner, Localize("/Windows/Tools/Title=Tools"), false, 6, "ToolWnd", 32, 32, 132, 332);
        break;
    case PanelKind::Layers:
        panel = new ShellPanel(kind, owner, Localize("/Windows/Layers/Title=Layers"), true, 5, "LayerWnd", 600, 450, 820, 706);
        break;
    case PanelKind::Timeline:
        panel = new ShellPanel(
            kind, owner, Localize("/Windows/Timeline/Title=Timeline"), true, 5, "TimelineWnd", 32, 450, 287, 680);
        break;
    case PanelKind::Style:
        // The right edge follows the style panel's width at the time of making: a width of 200
        // would give 600 to 800.
        panel = new ShellPanel(kind, owner, Localize("/Windows/Style/Title=Style"), true, 5, "StyleWnd", 600, 32,
            600 + gStylePanelWidth, 288);
        break;
    }
    // Reached with a panel only because each kind has its case above; a kind added to PanelKind
    // needs one too, or this call goes through null.
    panel->SetDocument(document);
    return panel;
}

int32_t PanelFollowFlags(PanelKind kind)
{
    switch (kind) {
    case PanelKind::Tools:
        return FOLLOW_LEFT | FOLLOW_TOP;
    case PanelKind::Layers:
        return FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;
    case PanelKind::Timeline:
        return FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM;
    case PanelKind::Style:
        return FOLLOW_TOP | FOLLOW_RIGHT;
    }
    return 0;
}

const char* PanelDockedKey(PanelKind kind)
{
    // Each key is the settings name MakePanel gives that kind, with "_Docked" added, so the two
    // must change together.
    switch (kind) {
    case PanelKind::Tools:
        return "ToolWnd_Docked";
    case PanelKind::Layers:
        return "LayerWnd_Docked";
    case PanelKind::Timeline:
        return "TimelineWnd_Docked";
    case PanelKind::Style:
        return "StyleWnd_Docked";
    }
    return "";
}
