/*
 * Turns key presses, dropped files and the editor's present state into commands and menu marks for
 * MainLayer. KeyDown offers a key in turn to the space bar's handling, the focused widget, the
 * tool shortcuts, the timeline, the navigation keys, the current tool and the base class, and some
 * of these steps end the chain. Whether a space press plays or goes to the tool is settled on
 * release, so KeyDown and KeyUp share fSpaceHeld and fSpaceClock. UpdateMenus gathers the
 * document's facts into one bit mask for enabling commands. FileDropped chooses a command by the
 * kind of file.
 */
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>

#include "app_folders.h"
#include "app_prefs.h"
#include "canvas_view.h"
#include "command_ids.h"
#include "command_needs.h"
#include "document_shell.h"
#include "file_kinds.h"
#include "grouplayer.h"
#include "imagelayer.h"
#include "m_brush.h"
#include "main_layer.h"
#include "media_report.h"
#include "panel_updates_held.h"
#include "plat_window.h"
#include "qv_alert.h"
#include "qv_app.h"
#include "qv_keys.h"
#include "qv_lua_console.h"
#include "qv_menu.h"
#include "qv_menu_bar.h"
#include "qv_message.h"
#include "qv_path.h"
#include "qv_text_control.h"
#include "qv_wnd.h"
#include "script.h"
#include "script_console.h"
#include "script_events.h"
#include "script_interface.h"
#include "script_registry.h"
#include "shell_hooks.h"
#include "shell_panel.h"
#include "status_bar.h"
#include "timeline_marks.h"
#include "tool_key_witness.h"
#include "view_fit.h"
#include "vorn_view.h"
#include "vorn_wnd.h"
#include "vorndoc.h"

namespace {

constexpr int32_t kSpace = ' ';
// This counts on function key codes that go down by one from KEY_F1, so the fifth key is four
// below the first.
constexpr int32_t kKeyF5 = KEY_F1 - 4;

void CheckItem(QV_MenuBar* bar, int32_t id, bool on)
{
    for (int32_t i = 0; i < bar->fMenuCount; i++)
        bar->fMenus[i]->SetChecked(id, on);
}

// Another layer beside this one holds a movie with tracking points to follow.
bool TrackedMovieBeside(VornDoc* doc, VornLayer* layer)
{
    const QV_ArrayList& siblings = layer->Parent() ? layer->Parent()->fLayers : doc->fLayers;
    for (int32_t i = 0; i < siblings.fCount; i++) {
        auto* other = static_cast<VornLayer*>(siblings.fItems[i]);
        if (other == layer || other->LayerType() != LT_IMAGE)
            continue;
        auto* image = dynamic_cast<ImageLayer*>(other);
        if (image && image->IsMovieLayer() && image->CountTrackingPoints() > 0)
            return true;
    }
    return false;
}

bool IsOneOf(const ToolScript* tool, std::initializer_list<const char*> names)
{
    if (!tool)
        return false;
    for (const char* name : names) {
        if (tool->fTableName == name)
            return true;
    }
    return false;
}

// Why the tool of a shortcut is greyed, for the status bar; empty when no tool has the key.
// The preference that keeps drawing tools to frame 0 is named when the tool would be
// available there.
QV_String GreyedToolReason(ScriptRegistry& registry, ScriptInterface& record, int32_t key)
{
    // std::tolower is defined only for EOF and values that fit an unsigned char, so a key code
    // outside 0 to 255 is left alone. 'B' (66) becomes 'b' (98), which means a tool's fKey has to
    // be in lower case to match.
    const int32_t lowered = key >= 0 && key <= 255 ? std::tolower(key) : key;
    for (int32_t i = 0; i < registry.CountTools(); i++) {
        ToolScript* tool = registry.ToolAt(i);
        // Spacers and tools without a key cannot match. The first tool in registry order that has
        // the key decides the answer.
        if (tool->fSpacer || tool->fKey == 0 || tool->fKey != lowered)
            continue;
        const bool locked = record.DisableDrawingTools();
        const int32_t frame = record.fFrame;
        // The record belongs to the caller, so it says frame 0 for this one question only and gets
        // its own frame back straight after. With the document at frame 12 and drawing tools
        // locked, a tool that is enabled at 0 gets the frame 0 message, and one refused there too
        // gets the message about the layer.
        record.fFrame = 0;
        const bool atFrameZero = locked && tool->IsEnabled(&record);
        record.fFrame = frame;
        char text[256];
        std::snprintf(text, sizeof(text), "%s%s", tool->fUILabel.CString(),
            atFrameZero ? Localize("/Windows/MainLayer/ToolOnlyAtFrame0=: drawing tools work only on frame 0 "
                                   "(Preferences: Enable drawing tools only on frame 0)")
                        : Localize("/Windows/MainLayer/ToolNotForLayer=: not available for the current layer"));
        return QV_String(text);
    }
    return QV_String();
}

// The facts of command_needs.h that the editor with a document has now.
uint32_t EditorHas(MainLayer& main)
{
    // The document must exist here: UpdateMenus asks only when fDoc is set. The selected layer may
    // still be null, so the layer facts below test it first.
    VornDoc* doc = main.fDoc;
    ScriptInterface record(doc, main.CurrentScriptView());
    VornLayer* layer = doc->GetSelectedLayer();
    const int32_t frame = doc->CurFrame();
    const int32_t points = record.CountPoints();
    const int32_t selectedPoints = record.CountSelectedPoints(false);
    const int32_t shapes = record.CountShapes();
    const int32_t selectedShapes = record.CountSelectedShapes(false);
    const int32_t bones = record.CountBones();
    const int32_t selectedBones = record.CountSelectedBones(false);
    VornLayer* parent = layer ? layer->Parent() : nullptr;
    auto* canvas = dynamic_cast<CanvasView*>(main.fCurrentView);
    // Rows may overlap. With three bones of which one is selected, the bits for bones, selected
    // bones, one selected bone and both point-or-bone rows are set; selecting a second bone drops
    // only the one-bone bit. A frame of -3 would meet NEEDS_FRAME_NOT_ZERO but not
    // NEEDS_FRAME_AFTER_ZERO.
    const struct {
        uint32_t need;
        bool met;
    } facts[] = {
        { NEEDS_DOCUMENT, true },
        { NEEDS_VECTOR_LAYER, layer && layer->LayerType() == LT_VECTOR },
        { NEEDS_POINTS, points > 0 },
        { NEEDS_SELECTED_POINTS, selectedPoints > 0 },
        { NEEDS_SHAPES, shapes > 0 },
        { NEEDS_SELECTED_SHAPES, selectedShapes > 0 },
        { NEEDS_BONES, bones > 0 },
        { NEEDS_SELECTED_BONES, selectedBones > 0 },
        { NEEDS_ONE_SELECTED_BONE, selectedBones == 1 },
        { NEEDS_POINTS_OR_BONES, points > 0 || bones > 0 },
        { NEEDS_SELECTED_POINTS_OR_BONES, selectedPoints > 0 || selectedBones > 0 },
        { NEEDS_BONE_PARENT, parent && parent->IsBoneType() },
        { NEEDS_FRAME_NOT_ZERO, frame != 0 },
        { NEEDS_FRAME_AFTER_ZERO, frame > 0 },
        { NEEDS_GRID_SHOWN, gToggles.gridShown },
        { NEEDS_UNDO, doc->fUndoLevel >= 1 },
        { NEEDS_REDO, doc->CanRedo() },
        { NEEDS_COPYABLE, main.IsCopyable() },
        { NEEDS_PASTEABLE, main.IsPasteable() },
        { NEEDS_TRACKED_MOVIE, layer && TrackedMovieBeside(doc, layer) },
        { NEEDS_POSES, layer && layer->fPoses.fCount > 0 },
        { NEEDS_AUDIO_LAYER, layer && layer->IsAudioType() },
        { NEEDS_TRACING_IMAGE, canvas && !canvas->fTracingPath.IsEmpty() },
        { NEEDS_ONION_SKINS,
            std::any_of(std::begin(OnionSkinFrames), std::end(OnionSkinFrames),
                [](int32_t skin) { return skin != kOnionSkinOff; }) },
    };
    uint32_t have = NEEDS_NOTHING;
    for (const auto& fact : facts) {
        if (fact.met)
            have |= fact.need;
    }
    return have;
}

// The check marks of the editor's switches; without a document only frame skipping shows its
// own, and the audio switch keeps its mark.
void CheckToggles(QV_MenuBar* bar, CanvasView* canvas, bool document)
{
    CheckItem(bar, CMD_HIDE_CONTROLLED_BONES, document && gToggles.hideControlledBones);
    CheckItem(bar, CMD_SHOW_GRID, document && gToggles.gridShown);
    CheckItem(bar, CMD_DISABLE_GRID_SNAPPING, document && !gToggles.gridSnapping);
    CheckItem(bar, CMD_SHOW_SAFE_AREA, document && gToggles.safeArea);
    CheckItem(bar, CMD_SHOW_OUTPUT_ONLY, document && gToggles.showOutputOnly);
    CheckItem(bar, CMD_SHOW_TRACING_IMAGE, canvas && canvas->fShowTracing);
    CheckItem(bar, CMD_ALLOW_FRAME_SKIPPING, gToggles.allowFrameSkipping);
    if (document)
        CheckItem(bar, CMD_MUTE_AUDIO, gToggles.muteAudio);
}

} // namespace

void MainLayer::UpdateMenus()
{
    QV_MenuBar* bar = fMenuBar;
    if (!bar)
        return;
    if (fMainWindow) {
        // The order here must follow the command ids, which run on from CMD_TOOLS_PANEL: index 2
        // is the timeline, and its item is CMD_TOOLS_PANEL + 2. Swapping two entries would put
        // marks on the wrong items.
        const ShellPanel* panels[4]
            = { fMainWindow->fToolWnd, fMainWindow->fLayerWnd, fMainWindow->fTimelineWnd, fMainWindow->fStyleWnd };
        for (int32_t i = 0; i < 4; i++) {
            QV_View* panel = const_cast<ShellPanel*>(panels[i]);
            CheckItem(bar, CMD_TOOLS_PANEL + i, panel && !Docked(panel));
        }
        CheckItem(bar, CMD_ACTIONS, gShellHooks.actionsOpen && gShellHooks.actionsOpen(fMainWindow));
        CheckItem(bar, CMD_LIBRARY, gShellHooks.libraryOpen && gShellHooks.libraryOpen(fMainWindow));
    }
    CheckItem(bar, CMD_LUA_CONSOLE, gLuaConsole != nullptr);

    const uint32_t have = fDoc ? EditorHas(*this) : NEEDS_NOTHING;
    EnableCommands(bar, have);
    VornWnd::EnableCommands(bar, have);
    CheckToggles(bar, fDoc ? dynamic_cast<CanvasView*>(fCurrentView) : nullptr, fDoc != nullptr);
}

// The order of the steps decides who wins a key. Widgets come before tool shortcuts, so typing a
// letter into a field does not switch tools, and the tool sees only what the timeline and
// navigation steps leave. ToolShortcut returns nothing, so a key that has just chosen a tool still
// goes on down the chain, and a key given to the tool still reaches the base class.
void MainLayer::KeyDown(int32_t key, int32_t modifiers)
{
    // The key's own handling (a tool made current by its key, the tool's callback and the
    // canvas's redraw after them) draws the canvas once. A menu's shortcut is let go first: its
    // command may open a dialog that redraws the canvas while it runs.
    std::optional<CanvasDrawingHeld> drawing(std::in_place);
    PanelUpdatesHeld panels;
    if (SpaceKeyDown(key) || KeyForFocusedWidget(key, modifiers))
        return;
    const bool ctrl = (modifiers & MODIFIER_CTRL) != 0;
    const bool alt = (modifiers & MODIFIER_ALT) != 0;
    ToolShortcut(key, ctrl, alt);
    if (AltKeyForTimeline(key, alt) || NavigationKey(key, modifiers))
        return;
    KeyForTool(key, modifiers);
    drawing.reset();
    QV_Layer::KeyDown(key, modifiers);
}

// True means the key ends here. During playback any key posts CMD_STOP, but only the space bar is
// swallowed; the others go on to do their usual work. A space pressed while nothing plays returns
// false and at most starts the clock.
bool MainLayer::SpaceKeyDown(int32_t key)
{
    if (fPlaying) {
        PostMessage(CMD_STOP);
        if (key == kSpace) {
            fSpaceHeld = true;
            // With the clock stopped, KeyUp cannot take the release of this same press for a short
            // one and start playing again.
            if (fSpaceClock.running)
                fSpaceClock.Stop();
            return true;
        }
    } else if (key == kSpace && !fSpaceHeld && !fSpaceClock.running && fDoc) {
        // Key repeat can send more presses while the bar is down. The held flag keeps them from
        // restarting the clock, so it measures from the first one.
        fSpaceHeld = true;
        fSpaceClock.Start();
    }
    return false;
}

// True whenever a widget other than the current view has the focus, whatever the key was. Return
// and Escape are not passed on to the widget: they hand the focus back to the first canvas.
bool MainLayer::KeyForFocusedWidget(int32_t key, int32_t modifiers)
{
    QV_View* focus = fFocusWidget && fFocusWidget->fFocused ? fFocusWidget : nullptr;
    if (!focus || focus == fCurrentView)
        return false;
    if (key == KEY_RETURN || key == KEY_ESCAPE) {
        if (fCanvasViews[0])
            SetFocus(fCanvasViews[0]);
    } else {
        QV_Layer::KeyDown(key, modifiers);
    }
    // SpaceKeyDown may have timed a space typed into the widget just before. Stopping the clock
    // keeps its release from starting playback.
    if (fSpaceClock.running)
        fSpaceClock.Stop();
    return true;
}

void MainLayer::ToolShortcut(int32_t key, bool ctrl, bool alt)
{
    ScriptRegistry* registry = Registry();
    if (!fDoc || !registry)
        return;
    ScriptInterface record(fDoc, CurrentScriptView());
    // A negative index means that no tool took the key. Otherwise the index travels inside the
    // command number: index 5 is sent as CMD_TOOL_FIRST + 5.
    const int32_t index = registry->ToolForKey(key, ctrl, alt, &record);
    if (ToolScript* tool = index >= 0 ? registry->ToolAt(index) : nullptr) {
        // A button tool is sent to this layer and does not pass through the tool panel. Other
        // tools go to the panel, or are selected on the spot when there is none.
        if (tool->fButton) {
            PostMessage(CMD_TOOL_FIRST + index);
        } else if (fMainWindow && fMainWindow->fToolWnd) {
            fMainWindow->fToolWnd->PostMessage(CMD_TOOL_FIRST + index);
        } else {
            if (fMainWindow)
                fMainWindow->fToolEntry = tool;
            SelectTool(tool);
        }
    } else if (index < 0 && !ctrl && !alt && fStatusBar) {
        const QV_String reason = GreyedToolReason(*registry, record, key);
        if (!reason.IsEmpty())
            fStatusBar->SetLeftText(reason.CString());
    }
}

// With Alt held, these keys act on the timeline instead of the canvas: Alt+V posts CMD_PASTE to
// that panel and the chain ends. Without a timeline or a document the key goes on.
bool MainLayer::AltKeyForTimeline(int32_t key, bool alt)
{
    ShellPanel* timeline = fMainWindow ? fMainWindow->fTimelineWnd : nullptr;
    if (!alt || !fDoc || !timeline)
        return false;
    int32_t command = 0;
    if (key == 'c' || key == 'C')
        command = CMD_COPY;
    else if (key == 'v' || key == 'V')
        command = CMD_PASTE;
    else if (key == KEY_DELETE || key == KEY_BACKSPACE)
        command = CMD_CLEAR;
    if (command == 0)
        return false;
    timeline->PostMessage(command);
    return true;
}

// True keeps the key from the tool, and that holds even when nothing was done: Page Up without a
// timeline, or Tab with Shift, is still used up.
bool MainLayer::NavigationKey(int32_t key, int32_t modifiers)
{
    ShellPanel* timeline = fMainWindow ? fMainWindow->fTimelineWnd : nullptr;
    VornView* canvas = CurrentScriptView();
    switch (key) {
    case kKeyF5:
        if (modifiers == MODIFIER_ALT)
            ReloadScripts();
        else if (modifiers == 0)
            PostMessage(CMD_MOVIE_PREVIEW);
        return true;
    case KEY_PAGEDOWN:
    case KEY_PAGEUP:
    case KEY_END:
        if (timeline)
            timeline->KeyDown(key, modifiers);
        return true;
    case KEY_HOME:
        if (canvas)
            canvas->ResetView(kFitDocumentFrame);
        return true;
    case KEY_TAB:
        if (modifiers == 0)
            PostMessage(CMD_SELECT_CONNECTED);
        return true;
    case KEY_ESCAPE:
        if (canvas)
            canvas->ResetView((modifiers & MODIFIER_SHIFT) ? kFitSelectedPoints : kFitLayerPoints);
        return true;
    case KEY_RETURN:
        PostMessage(CMD_SELECT_NONE);
        return true;
    case KEY_LEFT:
    case KEY_RIGHT:
        // Only Ctrl is tested, so Alt with an arrow steps a frame too. Ctrl with an arrow is
        // passed on to the tool.
        if ((modifiers & MODIFIER_CTRL) == 0 && fDoc) {
            const bool shift = (modifiers & MODIFIER_SHIFT) != 0;
            if (key == KEY_LEFT)
                PostMessage(shift ? CMD_REWIND : CMD_STEP_BACK);
            else
                PostMessage(shift ? CMD_JUMP_TO_END : CMD_STEP_FORWARD);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// The space bar is left out because KeyUp delivers it to the tool, once it is known that the press
// was not meant for playback.
void MainLayer::KeyForTool(int32_t key, int32_t modifiers)
{
    VornView* canvas = CurrentScriptView();
    if (!fDoc || !canvas || !fCurrentTool || key == kSpace)
        return;
    // Deleting away from frame 0 would take points out of every frame; only the tracking
    // tool's own points may go there.
    const bool deleting = key == KEY_DELETE || key == KEY_BACKSPACE;
    const bool refused = deleting && fDoc->CurFrame() != 0 && gPrefs.disableDrawingToolsNonZero
        && fCurrentTool->fTableName != "QV_VideoTracking";
    if (refused) {
        // Edit > Clear and Edit > Cut come here too: a key that deletes nothing says why.
        if (fStatusBar)
            fStatusBar->SetLeftText(Localize("/Windows/MainLayer/DeleteOnlyAtFrame0=Nothing deleted: drawing tools "
                                             "work only on frame 0 (Preferences: Enable drawing tools only on frame 0)"));
        return;
    }
    ScriptInterface record(fDoc, canvas);
    KeyEvent event;
    event.Fill(canvas, key, modifiers);
    // This has to be taken before OnKeyDown: the comparison with a second one afterwards is what
    // shows whether the key changed something.
    const ToolKeyWitness before = ToolKeyWitness::Take(fDoc, fCurrentTool);
    fCurrentTool->OnKeyDown(&record, &event);
    // A key may edit the document (Return making a shape, Delete, a nudge) without the tool
    // drawing again, as its mouse callbacks do. A menu command's shortcut is drawn, and the
    // panels told, by its command when that changes something: an undo with nothing to undo
    // does nothing. A key that changed nothing (an arrow with no point to nudge) leaves the
    // canvas as it stands: drawing a document of many layers again costs a good part of a second.
    auto* menus = dynamic_cast<QV_MenuBar*>(fMainView);
    if (menus && menus->HasShortcut(key, modifiers))
        return;
    if (before.Same(ToolKeyWitness::Take(fDoc, fCurrentTool)))
        return;
    canvas->DrawMe();
    PostMessage(MSG_DOCUMENT_CHANGED);
}

// A space press is judged by its length: a short one usually plays, and a longer one goes to the
// current tool. The clock and fSpaceHeld must both be reset on the way out, or SpaceKeyDown would
// ignore the next press.
void MainLayer::KeyUp(int32_t key, int32_t modifiers)
{
    if (key != kSpace) {
        QV_Layer::KeyUp(key, modifiers);
        return;
    }
    // Short is strictly under 1.0 on the clock, so 0.4 counts and 1.0 does not. A true result also
    // guarantees that fDoc is set, which the test below relies on.
    const bool shortPress = fDoc && !fPlaying && fSpaceClock.running && fSpaceClock.Elapsed() < 1.0f;
    // The point tools take the space key at frame 0, where there is nothing to play.
    const bool pointTool = IsOneOf(fCurrentTool, { "QV_AddPoint", "QV_TranslatePoints", "QV_CreateShape", "QV_BindPoints" });
    // A tap at frame 12 plays whatever the tool is. At frame 0 it plays with most tools, but with
    // QV_AddPoint it goes to the tool.
    if (shortPress && (fDoc->CurFrame() != 0 || !pointTool)) {
        PostMessage(CMD_PLAY);
    } else {
        VornView* canvas = CurrentScriptView();
        if (fDoc && canvas && fCurrentTool) {
            // The clock is already stopped when the press ended playback or went to a widget, so
            // this release must not reach the tool.
            if (!fSpaceClock.running) {
                fSpaceHeld = false;
                return;
            }
            CanvasDrawingHeld drawing;
            ScriptInterface record(fDoc, canvas);
            KeyEvent event;
            event.Fill(canvas, kSpace, modifiers);
            fCurrentTool->OnKeyDown(&record, &event);
            canvas->DrawMe();
            PostMessage(MSG_DOCUMENT_CHANGED);
        }
    }
    if (fSpaceClock.running)
        fSpaceClock.Stop();
    fSpaceHeld = false;
}

// FileDropped reads the answer by button order, 0 for the tracing image and 1 for a new layer, and
// does nothing for other values. A change in the order of the buttons has to be made there too.
int32_t MainLayer::AskDroppedImage()
{
    QV_Wnd* owner = fMainWindow && fMainWindow->fHwnd ? fMainWindow : nullptr;
    return Alert(owner, ALERT_QUESTION,
        Localize("/Windows/MainLayer/DropImageFile1=How would you like to use this image?"), nullptr, nullptr,
        Localize("/Windows/MainLayer/DropImageFile2=Tracing Image"),
        Localize("/Windows/MainLayer/DropImageFile3=New Image Layer"), Localize("/Strings/Cancel=Cancel"));
}

// The three numbers after the path are not used. A file whose test also wants a document or a view
// falls through when that is missing: a video dropped with no document ends at CMD_OPEN. A
// cancelled image does not, because its branch returns whatever the answer.
void MainLayer::FileDropped(const char* path, int32_t, int32_t, int32_t)
{
    if (!path || !*path)
        return;
    if (fMainWindow && !fMainWindow->fLayerWnd)
        PostMessage(CMD_LAYERS_PANEL);
    const QV_Path file(path);
    const QV_String media = MediaTypeOf(file);
    auto passPath = [&](int32_t command) {
        QV_Message message(command);
        message.AddString("path", path);
        PassOn(&message);
    };
    if (media == "image" && fCurrentView) {
        const int32_t answer = AskDroppedImage();
        if (answer == 0 && gShellHooks.canvasCommand)
            gShellHooks.canvasCommand(fCurrentView, CMD_TRACING_IMAGE_FILE, path);
        else if (answer == 1)
            passPath(CMD_IMPORT_IMAGE);
        return;
    }
    if (media == "video" && fDoc) {
        passPath(CMD_IMPORT_MOVIE);
        return;
    }
    if (file.Extension() == "obj" && fDoc) {
        passPath(CMD_IMPORT_OBJ);
        return;
    }
    passPath(CMD_OPEN);
}

// The order matters: the brush flags are cleared before the brushes are freed, and the current
// tool, which comes from the registry, is let go before the registry loads its scripts again.
void MainLayer::ReloadScripts()
{
    gPrefs.qualityFlags &= ~(kQualityBrushes | kQualityEffectHandles);
    for (QV_View* view : fCanvasViews) {
        if (auto* canvas = dynamic_cast<CanvasView*>(view))
            canvas->fQualityFlags &= ~kQualityBrushes;
    }
    SelectTool(nullptr);
    if (QV_LuaConsole* console = QV_LuaConsole::Current()) {
        if (console->fHwnd)
            PlatWindowDestroy(console->fHwnd);
    }
    if (ScriptRegistry* registry = Registry())
        registry->LoadScripts();
    FreeBrushes();
    QV_Path brushes = AppFolder();
    brushes.Append("brushes");
    LoadBrushes(brushes.CString());
    ReportUnreadableBrushes();
    // The command flips the panel, so sending it twice leaves it as open or closed as it was.
    PostMessage(CMD_TOOLS_PANEL);
    PostMessage(CMD_TOOLS_PANEL);
    // The palette leaves its place and takes it again: the canvas it uncovered is drawn anew.
    PostMessage(MSG_REDRAW_NOW);
}
