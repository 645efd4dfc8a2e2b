#include <cmath>

#include "app_prefs.h"
#include "audiolayer.h"
#include "bonelayer.h"
#include "canvas_view.h"
#include "command_ids.h"
#include "command_needs.h"
#include "file_kinds.h"
#include "grouplayer.h"
#include "m_bone.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_skeleton.h"
#include "main_layer.h"
#include "meshlayer.h"
#include "panel_updates_held.h"
#include "message_ids.h"
#include "periphery_commands.h"
#include "qv_app.h"
#include "qv_keys.h"
#include "qv_layer.h"
#include "qv_menu.h"
#include "qv_menu_bar.h"
#include "qv_message.h"
#include "qv_sound_mixer.h"
#include "random_width.h"
#include "script.h"
#include "script_app_services.h"
#include "script_interface.h"
#include "script_registry.h"
#include "shell_hooks.h"
#include "shell_panel.h"
#include "status_bar.h"
#include "timeline_marks.h"
#include "view_fit.h"
#include "vorn_view.h"
#include "vorn_wnd.h"
#include "vorndoc.h"

namespace {

// What every command reads of the document before it decides.
struct CommandTargets {
    VornLayer* layer = nullptr;
    M_Mesh* mesh = nullptr;
    M_Skeleton* skeleton = nullptr;
    M_Skeleton* parentSkeleton = nullptr;
};

M_Skeleton* SkeletonOf(VornLayer* layer)
{
    if (!layer || !layer->IsBoneType())
        return nullptr;
    auto* bones = dynamic_cast<BoneLayer*>(layer);
    return bones ? bones->Skeleton() : nullptr;
}

CommandTargets TargetsOf(VornDoc* doc)
{
    CommandTargets t;
    t.layer = doc ? doc->GetSelectedLayer() : nullptr;
    if (!t.layer)
        return t;
    if (t.layer->LayerType() == LT_VECTOR) {
        if (auto* vector = dynamic_cast<MeshLayer*>(t.layer))
            t.mesh = vector->Mesh();
    }
    t.skeleton = SkeletonOf(t.layer);
    t.parentSkeleton = SkeletonOf(t.layer->Parent());
    return t;
}

void ForSelectedPoints(M_Mesh* mesh, bool all, auto&& action)
{
    for (int32_t i = 0; i < mesh->GetNumPoints(); i++) {
        M_Point* point = mesh->GetPoint(i);
        if (point && (all || point->fSelected))
            action(point);
    }
}

int32_t RunLater(MainLayer* layer, int32_t command, QV_Message* message)
{
    return gShellHooks.runLayerCommand ? gShellHooks.runLayerCommand(layer, command, message) : 0;
}

// One command on its way through the table: the layer, the command and what it acts on.
struct CommandCall {
    MainLayer* layer;
    VornDoc* doc;
    int32_t what;
    QV_Message* message;
    CommandTargets t;
    // Set by a handler whose message goes on to the main window too.
    bool passOn = false;

    // The frames commands key at. Edits of selected points (Snap, Peak, Smooth) key at the
    // document's frame; Reset Points and Restart Audio key at the current layer's own frame, which
    // its timing offset shifts.
    int32_t DocFrame() const { return doc->CurFrame(); }
    int32_t LayerFrame() const { return t.layer->CurFrame(); }

    // An undoable change of the current layer begins.
    void Prepare()
    {
        doc->PrepUndo(t.layer);
        doc->SetDirty();
    }
    // The views draw again and the panels follow the document.
    void Changed()
    {
        layer->RefreshViews();
        layer->PostMessage(MSG_DOCUMENT_CHANGED);
    }
    // A change re-read from frame 0: keys set at or before the frame take effect.
    void Reevaluate()
    {
        const int32_t frame = doc->CurFrame();
        doc->SetCurFrame(0);
        doc->SetCurFrame(frame);
        Changed();
    }
    // Once, whether the points or the bones changed: a layer has a mesh or a skeleton, never
    // both, and a second round would draw the canvas and walk the timeline's rows again for the
    // same selection.
    void AfterSelection()
    {
        layer->RefreshViews();
        ScriptServices().UpdateSelectedChannels();
        layer->PostMessage(MSG_UPDATE_CONTROLS);
    }
};

// Tools and scripts.

void ResetTools(CommandCall& c)
{
    ScriptRegistry* registry = c.layer->Registry();
    if (!registry)
        return;
    ScriptInterface record(c.doc, c.layer->CurrentScriptView());
    if (c.what == CMD_RESET_TOOL)
        registry->ResetTool(c.layer->fCurrentTool, &record);
    else
        registry->ResetAllTools(c.layer->fCurrentTool, &record);
}

void Preferences(CommandCall& c)
{
    MainLayer* layer = c.layer;
    if (RunLater(layer, c.what, c.message) == 0)
        return;
    if (layer->fStatusBar && layer->fToolBar) {
        const QV_Rect bar = layer->fStatusBar->Frame();
        const int32_t height = RectHeight(bar);
        const int32_t top = gPrefs.topStatusBar ? layer->fToolBar->Frame().bottom + 1
                                                : layer->fFrame.bottom - layer->fFrame.top + 1 - height;
        layer->fStatusBar->MoveTo(bar.left, top);
    }
    layer->Arrange();
    if (layer->fWindow)
        layer->Draw();
    layer->PostMessage(MSG_REDRAW_VIEWS);
    layer->PostMessage(MSG_DOCUMENT_CHANGED);
    if (layer->fWindow)
        layer->Flush();
}

// The dialogs of later libraries: the movie preview, the grid settings.
void RunLaterOnly(CommandCall& c)
{
    RunLater(c.layer, c.what, c.message);
}

// Edit.

void UndoRedo(CommandCall& c)
{
    const bool undo = c.what == CMD_UNDO;
    if (!c.doc || (undo ? c.doc->fUndoLevel < 1 : !c.doc->CanRedo()))
        return;
    // The panels' refresh and the change that follows both draw the canvas: once is enough for
    // a document that takes long to draw.
    CanvasDrawingHeld drawing;
    // The tracks name layers that the restored document replaces.
    if (c.layer->fMixer)
        c.layer->fMixer->fTrackCount = 0;
    c.layer->SetFocus(nullptr);
    if (undo)
        c.doc->Undo();
    else
        c.doc->Redo();
    c.layer->PostMessage(MSG_REFRESH_PANELS);
    c.Changed();
}

void Clipboard(CommandCall& c)
{
    c.layer->ClipboardCommand(c.message);
}

void Clear(CommandCall& c)
{
    c.layer->KeyDown(KEY_DELETE, 0);
}

void Select(CommandCall& c, void (M_Mesh::*points)(), void (M_Skeleton::*bones)())
{
    if (c.t.mesh)
        (c.t.mesh->*points)();
    if (c.t.skeleton)
        (c.t.skeleton->*bones)();
    c.AfterSelection();
}

void SelectAll(CommandCall& c)
{
    if (gFocusedTextControl) {
        c.layer->QV_Layer::KeyDown('a', MODIFIER_CTRL);
        return;
    }
    Select(c, &M_Mesh::SelectAll, &M_Skeleton::SelectAll);
}

void SelectNone(CommandCall& c)
{
    Select(c, &M_Mesh::SelectNone, &M_Skeleton::SelectNone);
}

void SelectInverse(CommandCall& c)
{
    Select(c, &M_Mesh::SelectInverse, &M_Skeleton::SelectInverse);
}

void SelectConnected(CommandCall& c)
{
    Select(c, &M_Mesh::SelectConnected, &M_Skeleton::SelectConnected);
}

// Draw.

void InsertText(CommandCall& c)
{
    // The dialog and the progress pane are the shell's own; nothing later answers for them.
    if (c.t.mesh && RunInsertText(c.doc, c.layer->fWindow)) {
        c.doc->SetCurFrame(c.doc->CurFrame());
        c.Changed();
    }
}

void SnapPointsToGrid(CommandCall& c)
{
    if (!c.t.mesh || !gToggles.gridShown)
        return;
    c.Prepare();
    ScriptInterface record(c.doc, c.layer->CurrentScriptView());
    ForSelectedPoints(c.t.mesh, false, [&](M_Point* point) { record.SnapToGrid(&point->fPos); });
    record.AddPointKeyframe(c.DocFrame());
    c.Changed();
}

void ResetLineWidth(CommandCall& c)
{
    if (!c.t.mesh)
        return;
    c.Prepare();
    ForSelectedPoints(c.t.mesh, false, [&](M_Point* point) {
        const float width = c.DocFrame() == 0 ? -1.0f : point->fWidth.GetValue(0);
        point->fWidth.SetValue(point->fWidth.GetCurFrame(), width);
    });
    c.Changed();
}

void RandomLineWidth(CommandCall& c)
{
    if (c.t.mesh) {
        RunRandomThickness(c.doc, c.layer->fWindow);
        c.Changed();
    }
}

void SetCurvature(CommandCall& c, float curvature)
{
    if (!c.t.mesh)
        return;
    c.Prepare();
    ForSelectedPoints(
        c.t.mesh, false, [&](M_Point* point) { point->SetCurvature(curvature, c.DocFrame()); });
    c.Changed();
}

void Peak(CommandCall& c)
{
    SetCurvature(c, 0.001f);
}

void Smooth(CommandCall& c)
{
    SetCurvature(c, 0.3f);
}

// Raise Shape, Lower Shape, Raise To Front and Lower To Back move the topmost selected shape.
void RestackShape(CommandCall& c)
{
    if (!c.t.mesh)
        return;
    int32_t shape = c.t.mesh->GetNumShapes() - 1;
    while (shape >= 0 && !c.t.mesh->GetShape(shape)->fSelected)
        shape--;
    if (shape < 0)
        return;
    c.Prepare();
    if (c.what == CMD_RAISE_SHAPE || c.what == CMD_RAISE_TO_FRONT)
        c.t.mesh->RaiseShape(shape, c.what == CMD_RAISE_TO_FRONT);
    else
        c.t.mesh->LowerShape(shape, c.what == CMD_LOWER_TO_BACK);
    c.layer->RefreshViews();
}

void HideOrShowShapes(CommandCall& c)
{
    if (!c.t.mesh)
        return;
    c.Prepare();
    for (int32_t i = 0; i < c.t.mesh->GetNumShapes(); i++) {
        M_Shape* shape = c.t.mesh->GetShape(i);
        if (c.what == CMD_SHOW_ALL_SHAPES)
            shape->fHidden = false;
        else if (shape->fSelected)
            shape->fHidden = true;
    }
    c.layer->RefreshViews();
}

// Reset Points (the selected ones) and Reset All Points back to their frame 0 positions.
void ResetPoints(CommandCall& c)
{
    if (!c.t.mesh)
        return;
    c.Prepare();
    const int32_t frame = c.LayerFrame();
    ForSelectedPoints(c.t.mesh, c.what == CMD_RESET_ALL_POINTS,
        [&](M_Point* point) { point->SetPos(point->fAnimPos.GetValue(0), frame); });
    c.Changed();
}

// Bone.

// Release Points and Flexi-Bind Points: the selected points leave their bone.
void UnbindPoints(CommandCall& c)
{
    if (!c.t.mesh || !c.t.parentSkeleton)
        return;
    // The bones' selection changes too: the whole rig, this layer within it, is kept for undo.
    c.doc->PrepUndo(c.t.layer->Parent());
    c.doc->SetDirty();
    const int32_t parent = c.what == CMD_RELEASE_POINTS ? -1 : -2;
    ForSelectedPoints(c.t.mesh, false, [&](M_Point* point) { point->fParent = parent; });
    for (int32_t i = 0; i < c.t.parentSkeleton->GetNumBones(); i++) {
        if (M_Bone* bone = c.t.parentSkeleton->GetBone(i))
            bone->fSelected = false;
    }
    c.layer->RefreshViews();
}

// Release Layer and Flexi-Bind Layer.
void UnbindLayer(CommandCall& c)
{
    if (!c.t.layer)
        return;
    c.Prepare();
    c.t.layer->SetLayerParentBone(c.what == CMD_RELEASE_LAYER ? -1 : -2);
    c.layer->RefreshViews();
}

void ToggleAndRefresh(CommandCall& c, bool& toggle)
{
    toggle = !toggle;
    c.layer->RefreshViews();
}

void HideControlledBones(CommandCall& c)
{
    ToggleAndRefresh(c, gToggles.hideControlledBones);
}

// The dialogs of later libraries whose OK changes keys: the document is read again.
void DialogThenReevaluate(CommandCall& c)
{
    if (c.doc && RunLater(c.layer, c.what, c.message) == MSG_OK)
        c.Reevaluate();
}

void ResetBoneCommand(CommandCall& c)
{
    if (!c.t.layer)
        return;
    c.Prepare();
    c.layer->ResetBones(c.what == CMD_RESET_BONE);
    c.Changed();
}

// View.

void ResetView(CommandCall& c)
{
    if (VornView* view = c.layer->CurrentScriptView())
        view->ResetView(kFitDocumentFrame);
}

void CanvasCommand(CommandCall& c)
{
    if (c.layer->fCurrentView && gShellHooks.canvasCommand)
        gShellHooks.canvasCommand(c.layer->fCurrentView, c.what, nullptr);
}

void ShowGrid(CommandCall& c)
{
    gToggles.gridShown = !gToggles.gridShown;
    c.layer->PostMessage(MSG_REDRAW_VIEWS);
    c.layer->PostMessage(MSG_UPDATE_CONTROLS);
}

void GridSettings(CommandCall& c)
{
    if (RunLater(c.layer, c.what, c.message) != 0)
        c.layer->PostMessage(MSG_REDRAW_VIEWS);
}

void GridSnapping(CommandCall&)
{
    gToggles.gridSnapping = !gToggles.gridSnapping;
}

void ClearOnionSkins(CommandCall& c)
{
    ClearOnionSkinFrames();
    c.layer->PostMessage(MSG_REDRAW_VIEWS);
    // The timeline's ruler marks them.
    if (c.layer->fMainWindow && c.layer->fMainWindow->fTimelineWnd)
        c.layer->fMainWindow->fTimelineWnd->PostMessage(c.what);
}

void ShowSafeArea(CommandCall& c)
{
    ToggleAndRefresh(c, gToggles.safeArea);
}

void ShowOutputOnly(CommandCall& c)
{
    ToggleAndRefresh(c, gToggles.showOutputOnly);
}

void SelectTracingImage(CommandCall& c)
{
    c.layer->PostMessage(CMD_TRACING_IMAGE_FILE);
}

// Animation.

void AllowFrameSkipping(CommandCall& c)
{
    gToggles.allowFrameSkipping = !gToggles.allowFrameSkipping;
    QV_MenuBar* bar = c.layer->fMenuBar;
    for (int32_t i = 0; bar && i < bar->fMenuCount; i++)
        bar->fMenus[i]->SetChecked(CMD_ALLOW_FRAME_SKIPPING, gToggles.allowFrameSkipping);
}

// Clear Animation From Layer and Reset All Layer Channels, asking first whether a group's
// sub-layers go too.
void ClearLayer(CommandCall& c)
{
    if (!c.doc || !c.t.layer)
        return;
    c.Prepare();
    const bool clear = c.what == CMD_CLEAR_LAYER_ANIMATION;
    bool recursive = false;
    if (c.t.layer->IsGroupType()) {
        recursive = clear
            ? c.layer->Ask(
                  Localize("/Windows/MainLayer/ClearSubLayers1=The selected layer may contain sub-layers."),
                  Localize("/Windows/MainLayer/ClearSubLayers2=Do you want to clear the sub-layers too?"),
                  Localize("/Strings/Yes=Yes"), Localize("/Strings/No=No"))
                == 0
            : c.layer->Ask(
                  Localize("/Windows/MainLayer/ResetAllChannels1=The selected layer may contain sub-layers."),
                  Localize("/Windows/MainLayer/ResetAllChennels2=Do you want to reset the sub-layers too?"),
                  Localize("/Strings/Yes=Yes"), Localize("/Strings/No=No"))
                == 0;
    }
    int32_t frame;
    if (clear) {
        frame = c.DocFrame();
        c.t.layer->ClearAnimation(recursive);
    } else {
        frame = c.LayerFrame();
        c.t.layer->ResetAllChannels(recursive);
    }
    c.t.layer->SetCurFrame(0);
    c.t.layer->SetCurFrame(frame);
    c.Changed();
}

void ClearDocument(CommandCall& c)
{
    if (!c.doc)
        return;
    const int32_t answer = c.layer->Ask(Localize("/Windows/MainLayer/ClearDocument1=Are you sure you want to "
                                                 "clear all animation from the document?"),
        Localize("/Windows/MainLayer/ClearDocument2=This action cannot be undone."),
        Localize("/Strings/Yes=Yes"), Localize("/Strings/No=No"));
    if (answer != 0)
        return;
    c.doc->PrepUndo(nullptr);
    c.doc->SetDirty();
    const int32_t frame = c.doc->CurFrame();
    c.doc->ClearAnimation();
    c.doc->SetCurFrame(0);
    c.doc->SetCurFrame(frame);
    c.Changed();
}

void SetLayerStartTime(CommandCall& c)
{
    if (!c.doc || !c.t.layer)
        return;
    c.Prepare();
    const int32_t parent = c.t.layer->Parent() ? c.t.layer->Parent()->TotalTimingOffset() : 0;
    const int32_t frame = c.doc->CurFrame();
    c.t.layer->SetTimingOffset(frame != 0 ? 1 - parent - frame : -parent);
    c.Changed();
}

void SelectAllKeyframes(CommandCall& c)
{
    VornWnd* window = c.layer->fMainWindow;
    if (c.doc && window && window->fTimelineWnd)
        window->fTimelineWnd->PostMessage(CMD_SELECT_ALL_KEYFRAMES);
}

void BlendMorphs(CommandCall& c)
{
    if (c.doc && RunLater(c.layer, c.what, c.message) != 0)
        c.Changed();
}

void MuteAudio(CommandCall& c)
{
    gToggles.muteAudio = !gToggles.muteAudio;
    if (c.layer->fMixer)
        c.layer->fMixer->fMuted = gToggles.muteAudio;
    c.layer->PostMessage(MSG_UPDATE_CONTROLS);
}

bool OnAudioLayer(const CommandCall& c)
{
    return c.doc && c.t.layer && c.t.layer->IsAudioType();
}

void RestartAudioTrack(CommandCall& c)
{
    auto* audio = OnAudioLayer(c) ? dynamic_cast<AudioLayer*>(c.t.layer) : nullptr;
    if (!audio)
        return;
    c.Prepare();
    audio->fJumpToFrame.SetValue(c.LayerFrame(), 0.0f);
    c.layer->PostMessage(MSG_DOCUMENT_CHANGED);
}

void AudioLevel(CommandCall& c)
{
    if (OnAudioLayer(c) && RunLater(c.layer, c.what, c.message) != 0) {
        c.layer->PostMessage(MSG_REDRAW_VIEWS);
        c.layer->PostMessage(MSG_DOCUMENT_CHANGED);
    }
}

// The numbered ids the layer answers, each an item's place in a list made at run time: library
// items, menu scripts, button tools and the current tool's option widgets.

void OpenLibraryItem(CommandCall& c)
{
    MainLayer* layer = c.layer;
    const int32_t index = c.what - LibraryItems::kFirstMessage;
    if (index < int32_t(layer->fLibraryItems.paths.size())) {
        const QV_Path& path = layer->fLibraryItems.paths[size_t(index)];
        const QV_String media = MediaTypeOf(path);
        QV_Message import(media == "video" ? CMD_IMPORT_MOVIE
                : media == "audio"         ? CMD_IMPORT_AUDIO
                : media == "image"         ? CMD_IMPORT_IMAGE
                                           : CMD_IMPORT_OBJECT);
        import.AddString("path", path.CString());
        layer->PassOn(&import);
    }
}

void RunMenuScript(CommandCall& c)
{
    MainLayer* layer = c.layer;
    VornDoc* doc = layer->fDoc;
    ScriptRegistry* registry = layer->Registry();
    if (doc && registry) {
        ScriptInterface record(doc, layer->CurrentScriptView());
        if (MenuScript* script = registry->MenuScriptAt(c.what - CMD_MENU_SCRIPT_FIRST)) {
            script->Run(&record);
            doc->SetCurFrame(doc->CurFrame());
            layer->PostMessage(MSG_REDRAW_VIEWS);
            layer->PostMessage(MSG_DOCUMENT_CHANGED);
        }
    }
    // The message goes on to the main window too.
    c.passOn = true;
}

void RunButtonTool(CommandCall& c)
{
    MainLayer* layer = c.layer;
    ScriptRegistry* registry = layer->Registry();
    if (layer->fDoc && registry) {
        ToolScript* tool = registry->ToolAt(c.what - CMD_TOOL_FIRST);
        if (tool && tool->fButton && !tool->fSpacer) {
            ScriptInterface record(layer->fDoc, layer->CurrentScriptView());
            tool->Run(&record);
            layer->PostMessage(MSG_REDRAW_VIEWS);
            layer->PostMessage(MSG_DOCUMENT_CHANGED);
        }
    }
}

void ToolOptionMessage(CommandCall& c)
{
    MainLayer* layer = c.layer;
    VornView* view = layer->CurrentScriptView();
    ScriptRegistry* registry = layer->Registry();
    if (layer->fDoc && layer->fCurrentTool && view && registry) {
        ScriptInterface record(layer->fDoc, view);
        registry->DispatchScriptMessage(c.what, layer->fCurrentTool, &record, view);
        layer->PostMessage(MSG_REDRAW_VIEWS);
    }
}

// The commands the main layer carries out itself, and what each needs to be enabled in the
// menus: a new command is one row here. The rows without a handler are enabled only. A row of
// numbered ids answers `count` of them from its command on, and its handler tells them apart by
// the id.
struct CommandEntry {
    int32_t command;
    void (*run)(CommandCall& call);
    uint32_t needs;
    int32_t count = 1;
};

constexpr CommandEntry kCommands[] = {
    { CMD_PREFERENCES, Preferences, NEEDS_NOTHING },
    { CMD_RESET_TOOL, ResetTools, NEEDS_NOTHING },
    { CMD_RESET_ALL_TOOLS, ResetTools, NEEDS_NOTHING },
    { CMD_MOVIE_PREVIEW, RunLaterOnly, NEEDS_DOCUMENT },
    { CMD_UNDO, UndoRedo, NEEDS_UNDO },
    { CMD_REDO, UndoRedo, NEEDS_REDO },
    { CMD_CUT, Clipboard, NEEDS_COPYABLE },
    { CMD_COPY, Clipboard, NEEDS_COPYABLE },
    { CMD_PASTE, Clipboard, NEEDS_PASTEABLE },
    { CMD_CLEAR, Clear, NEEDS_DOCUMENT },
    { CMD_SELECT_ALL, SelectAll, NEEDS_POINTS_OR_BONES },
    { CMD_SELECT_NONE, SelectNone, NEEDS_DOCUMENT },
    { CMD_SELECT_INVERSE, SelectInverse, NEEDS_POINTS_OR_BONES },
    { CMD_SELECT_CONNECTED, SelectConnected, NEEDS_SELECTED_POINTS_OR_BONES },
    { CMD_INSERT_TEXT, InsertText, NEEDS_VECTOR_LAYER },
    { CMD_SNAP_POINTS_TO_GRID, SnapPointsToGrid,
        NEEDS_VECTOR_LAYER | NEEDS_GRID_SHOWN | NEEDS_SELECTED_POINTS },
    { CMD_RESET_LINE_WIDTH, ResetLineWidth, NEEDS_VECTOR_LAYER | NEEDS_SELECTED_POINTS },
    { CMD_RANDOM_LINE_WIDTH, RandomLineWidth, NEEDS_VECTOR_LAYER },
    { CMD_PEAK, Peak, NEEDS_VECTOR_LAYER | NEEDS_SELECTED_POINTS },
    { CMD_SMOOTH, Smooth, NEEDS_VECTOR_LAYER | NEEDS_SELECTED_POINTS },
    { CMD_RAISE_SHAPE, RestackShape, NEEDS_SELECTED_SHAPES },
    { CMD_LOWER_SHAPE, RestackShape, NEEDS_SELECTED_SHAPES },
    { CMD_RAISE_TO_FRONT, RestackShape, NEEDS_SELECTED_SHAPES },
    { CMD_LOWER_TO_BACK, RestackShape, NEEDS_SELECTED_SHAPES },
    { CMD_HIDE_SHAPE, HideOrShowShapes, NEEDS_SELECTED_SHAPES },
    { CMD_SHOW_ALL_SHAPES, HideOrShowShapes, NEEDS_SHAPES },
    { CMD_RESET_POINTS, ResetPoints, NEEDS_VECTOR_LAYER | NEEDS_FRAME_NOT_ZERO | NEEDS_SELECTED_POINTS },
    { CMD_RESET_ALL_POINTS, ResetPoints, NEEDS_VECTOR_LAYER | NEEDS_FRAME_NOT_ZERO | NEEDS_POINTS },
    { CMD_RELEASE_POINTS, UnbindPoints, NEEDS_BONE_PARENT | NEEDS_VECTOR_LAYER | NEEDS_SELECTED_POINTS },
    { CMD_BIND_POINTS, nullptr, NEEDS_BONE_PARENT | NEEDS_VECTOR_LAYER | NEEDS_SELECTED_POINTS },
    { CMD_FLEXI_BIND_POINTS, UnbindPoints, NEEDS_BONE_PARENT | NEEDS_VECTOR_LAYER | NEEDS_SELECTED_POINTS },
    { CMD_RELEASE_LAYER, UnbindLayer, NEEDS_BONE_PARENT },
    { CMD_FLEXI_BIND_LAYER, UnbindLayer, NEEDS_BONE_PARENT },
    { CMD_HIDE_CONTROLLED_BONES, HideControlledBones, NEEDS_FRAME_NOT_ZERO },
    { CMD_TRACK_BONE_TO_VIDEO, DialogThenReevaluate, NEEDS_ONE_SELECTED_BONE | NEEDS_TRACKED_MOVIE },
    { CMD_RESET_BONE, ResetBoneCommand, NEEDS_SELECTED_BONES },
    { CMD_RESET_ALL_BONES, ResetBoneCommand, NEEDS_BONES },
    { CMD_RESET_VIEW, ResetView, NEEDS_DOCUMENT },
    { CMD_RESET_VIEW_TOO, ResetView, NEEDS_DOCUMENT },
    { CMD_CAMERA_FRONT, CanvasCommand, NEEDS_DOCUMENT },
    { CMD_CAMERA_TOP, CanvasCommand, NEEDS_DOCUMENT },
    { CMD_CAMERA_RIGHT, CanvasCommand, NEEDS_DOCUMENT },
    { CMD_CAMERA_BACK, CanvasCommand, NEEDS_DOCUMENT },
    { CMD_CAMERA_BOTTOM, CanvasCommand, NEEDS_DOCUMENT },
    { CMD_CAMERA_LEFT, CanvasCommand, NEEDS_DOCUMENT },
    { CMD_SHOW_TRACING_IMAGE, CanvasCommand, NEEDS_TRACING_IMAGE },
    { CMD_SHOW_GRID, ShowGrid, NEEDS_DOCUMENT },
    { CMD_GRID_SETTINGS, GridSettings, NEEDS_DOCUMENT },
    { CMD_DISABLE_GRID_SNAPPING, GridSnapping, NEEDS_GRID_SHOWN },
    { CMD_SHOW_SAFE_AREA, ShowSafeArea, NEEDS_DOCUMENT },
    { CMD_SHOW_OUTPUT_ONLY, ShowOutputOnly, NEEDS_DOCUMENT },
    { CMD_SELECT_TRACING_IMAGE, SelectTracingImage, NEEDS_DOCUMENT },
    { CMD_CLEAR_ONION_SKINS, ClearOnionSkins, NEEDS_ONION_SKINS },
    { CMD_ALLOW_FRAME_SKIPPING, AllowFrameSkipping, NEEDS_DOCUMENT },
    { CMD_CLEAR_LAYER_ANIMATION, ClearLayer, NEEDS_DOCUMENT },
    { CMD_CLEAR_DOCUMENT_ANIMATION, ClearDocument, NEEDS_DOCUMENT },
    { CMD_RESET_ALL_CHANNELS, ClearLayer, NEEDS_FRAME_AFTER_ZERO },
    { CMD_SET_LAYER_START_TIME, SetLayerStartTime, NEEDS_DOCUMENT },
    { CMD_SELECT_ALL_KEYFRAMES, SelectAllKeyframes, NEEDS_DOCUMENT },
    { CMD_RESCALE_KEYFRAMES, DialogThenReevaluate, NEEDS_DOCUMENT },
    { CMD_COPY_CURRENT_FRAME, DialogThenReevaluate, NEEDS_DOCUMENT },
    { CMD_BLEND_MORPHS, BlendMorphs, NEEDS_FRAME_AFTER_ZERO | NEEDS_POSES },
    { CMD_TRACK_LAYER_TO_VIDEO, DialogThenReevaluate, NEEDS_TRACKED_MOVIE },
    { CMD_ANIMATION_SPARE, nullptr, NEEDS_DOCUMENT },
    { CMD_ANIMATION_SPARE_OFF, nullptr, NEEDS_NEVER },
    { CMD_MUTE_AUDIO, MuteAudio, NEEDS_DOCUMENT },
    { CMD_RESTART_AUDIO_TRACK, RestartAudioTrack, NEEDS_AUDIO_LAYER },
    { CMD_AUDIO_LEVEL, AudioLevel, NEEDS_AUDIO_LAYER },
    { LibraryItems::kFirstMessage, OpenLibraryItem, NEEDS_NOTHING, LibraryItems::kMaxItems },
    { CMD_MENU_SCRIPT_FIRST, RunMenuScript, NEEDS_NOTHING, CMD_MENU_SCRIPT_LAST - CMD_MENU_SCRIPT_FIRST + 1 },
    { CMD_TOOL_FIRST, RunButtonTool, NEEDS_NOTHING, CMD_TOOL_LAST - CMD_TOOL_FIRST + 1 },
    { ScriptRegistry::kFirstScriptMessage, ToolOptionMessage, NEEDS_NOTHING,
        ScriptRegistry::kLastScriptMessage - ScriptRegistry::kFirstScriptMessage + 1 },
};

} // namespace

bool MainLayer::IsCopyable() const
{
    const CommandTargets t = TargetsOf(fDoc);
    int32_t selected = 0;
    if (t.mesh)
        ForSelectedPoints(t.mesh, false, [&](M_Point*) { selected++; });
    for (int32_t i = 0; t.skeleton && i < t.skeleton->GetNumBones(); i++) {
        M_Bone* bone = t.skeleton->GetBone(i);
        selected += bone && bone->fSelected ? 2 : 0;
    }
    return selected >= 2;
}

void MainLayer::ResetBones(bool selectedOnly)
{
    VornLayer* layer = fDoc ? fDoc->GetSelectedLayer() : nullptr;
    // A switch layer's bones pick its sub-layers; they have no rest pose to return to.
    if (!layer || layer->LayerType() != LT_BONE)
        return;
    const int32_t frame = layer->CurFrame();
    if (frame == 0)
        return;
    M_Skeleton* skeleton = SkeletonOf(layer);
    for (int32_t i = 0; skeleton && i < skeleton->GetNumBones(); i++) {
        M_Bone* bone = skeleton->GetBone(i);
        if (!bone || (selectedOnly && !bone->fSelected))
            continue;
        if (bone->fAnimPos.CountKeys() > 1)
            bone->fAnimPos.Reset(frame);
        bone->fAnimAngle.Reset(frame);
        if (bone->fAnimScale.CountKeys() > 1)
            bone->fAnimScale.Reset(frame);
    }
    layer->SetCurFrame(0);
    layer->SetCurFrame(frame);
    PostMessage(MSG_DOCUMENT_CHANGED);
}

bool MainLayer::HandleCommand(QV_Message* message)
{
    // An undo tells the timeline of the restored layer three times over (the panels refreshed,
    // the document changed, the controls updated); it walks the layer's keys once, after.
    PanelUpdatesHeld panels;
    const int32_t what = message->fWhat;
    for (const CommandEntry& entry : kCommands) {
        if (what >= entry.command && what < entry.command + entry.count && entry.run) {
            CommandCall call { this, fDoc, what, message, TargetsOf(fDoc) };
            // A command that kept a step and found nothing to change (Peak on points peaked
            // already, Show All Shapes with none hidden) leaves neither the step nor the
            // modified mark.
            VornDoc* doc = fDoc;
            const VornDoc::EditMark mark = doc ? doc->MarkEdit() : VornDoc::EditMark {};
            entry.run(call);
            if (doc && fDoc == doc)
                doc->DropUnchangedStep(mark);
            return !call.passOn;
        }
    }
    return false;
}

void MainLayer::EnableCommands(QV_MenuBar* bar, uint32_t have)
{
    for (const CommandEntry& entry : kCommands) {
        for (int32_t i = 0; i < entry.count && entry.needs != NEEDS_NOTHING; i++)
            EnableByNeeds(bar, entry.command + i, entry.needs, have);
    }
}
