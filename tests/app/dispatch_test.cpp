// The main layer's own commands and its tool selection, over the test scripts, without a
// window: what reaches the document, what the layer passes on to the main window, and what the
// tool options bar and the status bar show.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "../core/scratch_folder.h"
#include "bonelayer.h"
#include "command_ids.h"
#include "document_shell.h"
#include "grouplayer.h"
#include "headless_view.h"
#include "m_bone.h"
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_skeleton.h"
#include "main_layer.h"
#include "meshlayer.h"
#include "qv_layout_view.h"
#include "qv_memstream.h"
#include "qv_message.h"
#include "qv_static_picture.h"
#include "resource_images.h"
#include "script_events.h"
#include "script_interface.h"
#include "scripted_app.h"
#include "status_bar.h"
#include "vorndoc.h"

namespace {

// A main layer without a window that records what it passes on and answers its questions.
class RecordingLayer : public MainLayer {
public:
    // There is no window behind the layer, so the two overrides below stand in for it: one takes
    // the commands passed on, the other the questions.
    RecordingLayer()
        : MainLayer(nullptr, 0, 0, 999, 699)
    {
    }
    // The commands passed on; the notifications the layer posts on its way are left out.
    void PassOn(QV_Message* message) override
    {
        // Both ends of the range are dropped as well. The tests compare the list exactly, so a
        // notification with an id outside this range would show up in them as a command.
        if (message->fWhat < MSG_UPDATE_CONTROLS || message->fWhat > MSG_PLAY_TICK)
            passed.push_back(message->fWhat);
    }
    int32_t Ask(const char* line1, const char*, const char*, const char*) override
    {
        // Keeps the first line of the question alone, and stores a null as an empty string because
        // std::string cannot be built from a null pointer.
        questions.push_back(line1 ? line1 : "");
        return answer;
    }
    // In the order they were passed on. Tests clear the list before the step they want to look at.
    std::vector<int32_t> passed;
    std::vector<std::string> questions;
    // Returned for every question until a test changes it: 0 is Yes and 1 is No.
    int32_t answer = 0;
};

class DispatchTest : public ::testing::Test {
protected:
    // The log variable is set before the scripts are loaded, and the document is made before the
    // layer that receives it. One test calls this and TearDown itself to start over with a fresh
    // document.
    void SetUp() override
    {
        fWarning = gMissingImageWarning;
        gMissingImageWarning = [](const char*) {};
        fLog = std::make_unique<ScopedEnv>("CELVANE_TOOL_LOG", fFolder.File("tool.log").c_str());
        fScripts = std::make_unique<ScriptedApp>();
        fDoc = MakeNewDocument();
        fLayer = std::make_unique<RecordingLayer>();
        fLayer->SetDocument(fDoc);
        // Attaching the document may pass something on by itself; the tests start from an empty
        // list.
        fLayer->passed.clear();
    }
    // The layer goes before the document it refers to, and the document before the scripts. The
    // warning hook is restored last, so the whole teardown stays quiet.
    void TearDown() override
    {
        fLayer.reset();
        delete fDoc;
        fScripts.reset();
        gMissingImageWarning = fWarning;
    }

    void Send(int32_t what)
    {
        QV_Message message(what);
        fLayer->HandleMessage(&message);
    }
    // Follows the selected layer, and the cast holds only while that is a mesh layer. A test that
    // selects a group has to keep the pointer it got earlier.
    M_Mesh* Mesh() { return static_cast<MeshLayer*>(fDoc->GetSelectedLayer())->Mesh(); }
    // Points of one open curve along x.
    void AddPoints(int32_t count)
    {
        Mesh()->AddLonePoint(QV_Vector2 { 0.0f, 0.0f }, 0);
        // With a count of 3 the points are (0, 0), (0.113, 0.027) and (0.213, 0.027). The uneven
        // offsets give the snapping test a point that really has to move.
        for (int32_t i = 1; i < count; i++)
            Mesh()->AppendPoint(QV_Vector2 { 0.1f * float(i) + 0.013f, 0.027f }, 0);
        Mesh()->SelectNone();
    }
    // A rectangle through the recording tool, as a drag from a to b would draw it.
    void DrawRectangle(QV_Vector2 a, QV_Vector2 b)
    {
        // Calls the tool's OnMouseUp directly, past the layer and without a mouse down or move
        // before it. The corners travel in startVec and vec; both pixel points stay at 0,0, which
        // the rectangle test expects to find in the log.
        HeadlessView view(fDoc);
        MouseEvent event(&view);
        event.pt = QV_Point { 0, 0 };
        event.startPt = QV_Point { 0, 0 };
        event.startVec = a;
        event.vec = b;
        ScriptInterface record(fDoc, &view);
        fScripts->Tool(ScriptedApp::kRecord)->OnMouseUp(&record, &event);
    }
    std::string ToolLog() { return fFolder.Get("tool.log"); }
    void SetFrame(int32_t frame) { fDoc->SetCurFrame(frame); }

    // Declared before fLog because the log file lies in this folder; members are destroyed in
    // reverse, so the variable is gone before the folder.
    ScratchFolder fFolder;
    std::unique_ptr<ScopedEnv> fLog;
    std::unique_ptr<ScriptedApp> fScripts;
    VornDoc* fDoc = nullptr;
    std::unique_ptr<RecordingLayer> fLayer;
    void (*fWarning)(const char*) = nullptr;
};

TEST_F(DispatchTest, ScriptsRunFromTheirIdsAndOnlyMenuScriptsGoOn)
{
    Send(CMD_MENU_SCRIPT_FIRST);
    EXPECT_EQ(fScripts->Global("MarkRuns"), "1");
    // A menu script still reaches the main window, which ignores it.
    EXPECT_EQ(fLayer->passed, std::vector<int32_t> { CMD_MENU_SCRIPT_FIRST });

    fLayer->passed.clear();
    // A tool's command id is CMD_TOOL_FIRST plus its index in the tool list. Stamp is a button, so
    // its command runs the script at once.
    Send(CMD_TOOL_FIRST + ScriptedApp::kStamp);
    EXPECT_EQ(fScripts->Global("StampRuns"), "1");
    // A tool that is no button, the spacer and ids beyond either list run nothing here.
    for (int32_t id :
        { CMD_TOOL_FIRST + ScriptedApp::kRecord, CMD_TOOL_FIRST + ScriptedApp::kSpacer, CMD_TOOL_LAST, 3401 })
        Send(id);
    EXPECT_EQ(fScripts->Global("StampRuns"), "1");
    EXPECT_EQ(fScripts->Global("MarkRuns"), "1");
    // The list was last cleared before the Stamp command, so this also shows that the tool ids end
    // in the layer, even those that ran nothing.
    EXPECT_EQ(fLayer->passed, std::vector<int32_t> { 3401 });

    fLayer->passed.clear();
    fLayer->ClearDocument();
    // Detaching the document may pass something on, so the list is emptied again before the two
    // commands that count.
    fLayer->passed.clear();
    Send(CMD_MENU_SCRIPT_FIRST);
    Send(CMD_TOOL_FIRST + ScriptedApp::kStamp);
    EXPECT_EQ(fScripts->Global("MarkRuns"), "1");
    EXPECT_EQ(fScripts->Global("StampRuns"), "1");
    // Without a document neither script runs, yet the menu id still goes on while the tool id
    // stops in the layer.
    EXPECT_EQ(fLayer->passed, std::vector<int32_t> { CMD_MENU_SCRIPT_FIRST });
}

TEST_F(DispatchTest, CommandsWhoseNeedsAreUnmetDoNothing)
{
    AddPoints(3);
    // Taken while the mesh layer is current; once the group is selected, Mesh() would cast the
    // wrong kind of layer.
    M_Mesh* mesh = Mesh();
    // With every point selected, a command that did reach this mesh would find something to
    // change.
    mesh->SelectAll();
    // A group is current: no mesh for the point and shape commands.
    auto* group = new GroupLayer();
    fDoc->AddLayer(group);
    fDoc->SetSelLayer(group);
    for (int32_t id : { CMD_SNAP_POINTS_TO_GRID, CMD_RESET_LINE_WIDTH, CMD_PEAK, CMD_RAISE_SHAPE,
             CMD_HIDE_SHAPE, CMD_RESET_POINTS, CMD_RELEASE_POINTS, CMD_FLEXI_BIND_POINTS })
        Send(id);
    EXPECT_EQ(fDoc->fUndoLevel, 0);
    fLayer->ClearDocument();
    fLayer->passed.clear();
    // These need a document. Without one they neither act nor ask, and they are not passed on
    // either. The fixture still owns fDoc, so it can be examined after the layer has let go of it.
    for (int32_t id : { CMD_UNDO, CMD_REDO, CMD_CLEAR_LAYER_ANIMATION, CMD_CLEAR_DOCUMENT_ANIMATION,
             CMD_RESET_ALL_CHANNELS, CMD_SET_LAYER_START_TIME, CMD_SELECT_ALL_KEYFRAMES,
             CMD_RESTART_AUDIO_TRACK, CMD_RELEASE_LAYER, CMD_RESET_BONE, CMD_RESET_VIEW })
        Send(id);
    EXPECT_EQ(fDoc->fUndoLevel, 0);
    EXPECT_TRUE(fLayer->passed.empty());
    EXPECT_TRUE(fLayer->questions.empty());
    // One width key and a curvature of 0.3 are what fresh points have, so a reset or a Peak that
    // got through would show here.
    EXPECT_EQ(mesh->GetPoint(0)->fWidth.CountKeys(), 1) << "3152 reached the mesh";
    EXPECT_FLOAT_EQ(mesh->GetCurve(0)->GetCurvature(1, 0), 0.3f) << "3154 reached the mesh";
    // Commands without a row of their own reach the main window.
    Send(CMD_ANIMATION_SPARE);
    Send(CMD_EXPORT_ANIMATION);
    EXPECT_EQ(fLayer->passed, (std::vector<int32_t> { CMD_ANIMATION_SPARE, CMD_EXPORT_ANIMATION }));
}

// Release Points and Flexi-Bind Points deselect the rig's bones as they let the points go: one
// step, whose undo gives back the points' bone, the bones' selection and the current layer.
TEST_F(DispatchTest, ReleasingPointsIsOneStepWithTheBonesSelection)
{
    // Both commands run on the same document, each on a rig and a skin of its own, so the second
    // round does not depend on what the first undo restored.
    for (int32_t command : { CMD_RELEASE_POINTS, CMD_FLEXI_BIND_POINTS }) {
        SCOPED_TRACE(command);
        auto* rig = new BoneLayer;
        M_Bone* bone = rig->Skeleton()->AddBone(0);
        bone->fSelected = true;
        auto* skin = new MeshLayer;
        rig->AddLayer(skin);
        fDoc->AddLayer(rig);
        fDoc->SetSelLayer(skin);
        skin->Mesh()->AddLonePoint(QV_Vector2 { 0.1f, 0 }, 0);
        skin->Mesh()->AppendPoint(QV_Vector2 { 0.2f, 0 }, 0);
        // The parent is the index of the bone added above. Point 1 stays unbound and unselected.
        skin->Mesh()->GetPoint(0)->fParent = 0;
        skin->Mesh()->GetPoint(0)->fSelected = true;
        Send(command);
        EXPECT_EQ(skin->Mesh()->GetPoint(0)->fParent, command == CMD_RELEASE_POINTS ? -1 : -2);
        // The bone is looked up again here and after the undo instead of through the earlier
        // pointer, so the checks do not depend on the undo keeping the same object.
        EXPECT_FALSE(rig->Skeleton()->GetBone(0)->fSelected);
        ASSERT_TRUE(fDoc->Undo());
        EXPECT_EQ(skin->Mesh()->GetPoint(0)->fParent, 0);
        EXPECT_TRUE(rig->Skeleton()->GetBone(0)->fSelected);
        EXPECT_EQ(fDoc->GetSelectedLayer(), skin);
    }
}

// A command run again finds nothing left to change: it keeps no undo step and leaves the
// document unmodified.
TEST_F(DispatchTest, ACommandThatChangesNothingKeepsNoUndoStep)
{
    AddPoints(3);
    Mesh()->GetPoint(1)->fSelected = true;
    DrawRectangle(QV_Vector2 { 0, 0 }, QV_Vector2 { 0.1f, 0.1f });
    // Peak comes just before Smooth, so the first Smooth has a corner to round off and the second
    // has none.
    for (int32_t id : { CMD_PEAK, CMD_SMOOTH, CMD_RESET_LINE_WIDTH, CMD_SHOW_ALL_SHAPES, CMD_SET_LAYER_START_TIME }) {
        SCOPED_TRACE(id);
        Send(id);
        // The level is taken after the first run because that run may or may not add a step,
        // depending on the command. The second run is the one that has to leave level and mark
        // alone.
        const int32_t level = fDoc->fUndoLevel;
        fDoc->fDirty = false;
        Send(id);
        EXPECT_EQ(fDoc->fUndoLevel, level);
        EXPECT_FALSE(fDoc->fDirty);
    }
    // One that changes something is one step still.
    fDoc->fDirty = false;
    const int32_t level = fDoc->fUndoLevel;
    // At frame 30 the start time command needs an offset of 1 - 30 = -29, which differs from the 0
    // the layer has, so there is something to change.
    SetFrame(30);
    Send(CMD_SET_LAYER_START_TIME);
    EXPECT_EQ(fDoc->fUndoLevel, level + 1);
    EXPECT_TRUE(fDoc->fDirty);
}

TEST_F(DispatchTest, SnappingWaitsForTheGridAndKeysOnlySelectedPoints)
{
    AddPoints(3);
    Mesh()->GetPoint(1)->fSelected = true;
    SetFrame(6);
    const QV_Vector2 before0 = Mesh()->GetPoint(0)->fPos;
    const QV_Vector2 before1 = Mesh()->GetPoint(1)->fPos;
    gToggles.gridShown = false;
    // The point is selected, but with the grid hidden the command leaves it in place and adds no
    // undo step.
    Send(CMD_SNAP_POINTS_TO_GRID);
    EXPECT_EQ(fDoc->fUndoLevel, 0);
    EXPECT_FLOAT_EQ(Mesh()->GetPoint(1)->fPos.x, before1.x);

    Send(CMD_SHOW_GRID); // the grid shows
    ASSERT_TRUE(gToggles.gridShown);
    Send(CMD_SNAP_POINTS_TO_GRID);
    // Show Grid is a toggle and gToggles is global, so the grid is switched off again after each
    // snap and does not stay on for later tests.
    Send(CMD_SHOW_GRID);
    EXPECT_EQ(fDoc->fUndoLevel, 1);
    const QV_Vector2 after = Mesh()->GetPoint(1)->fPos;
    EXPECT_NE(after.x, before1.x);
    // Snapping at frame 6 writes a position key there for the selected point and leaves the
    // unselected one without a key.
    EXPECT_TRUE(Mesh()->GetPoint(1)->fAnimPos.HasKey(6));
    EXPECT_FALSE(Mesh()->GetPoint(0)->fAnimPos.HasKey(6));
    EXPECT_FLOAT_EQ(Mesh()->GetPoint(0)->fPos.x, before0.x);
    // A second snap finds the point on the grid already.
    Send(CMD_SHOW_GRID);
    Send(CMD_SNAP_POINTS_TO_GRID);
    Send(CMD_SHOW_GRID);
    EXPECT_FLOAT_EQ(Mesh()->GetPoint(1)->fPos.x, after.x);
}

TEST_F(DispatchTest, ResetLineWidthKeysTheRestWidthAtTheFrame)
{
    AddPoints(2);
    M_Point* point = Mesh()->GetPoint(0);
    point->fSelected = true;
    point->fWidth.SetValue(0, 0.5f);
    point->fWidth.SetValue(20, 2.0f);
    Mesh()->GetPoint(1)->fWidth.SetValue(0, 0.25f);
    fDoc->GetSelectedLayer()->SetCurFrame(12);
    SetFrame(12);
    Send(CMD_RESET_LINE_WIDTH);
    EXPECT_TRUE(point->fWidth.HasKey(12));
    // The reset takes the width of frame 0, here 0.5, and keys it at the current frame; the 2.0 at
    // frame 20 has no part in the result.
    EXPECT_FLOAT_EQ(point->fWidth.GetValue(12), 0.5f);
    EXPECT_FALSE(Mesh()->GetPoint(1)->fWidth.HasKey(12));

    SetFrame(0);
    fDoc->GetSelectedLayer()->SetCurFrame(0);
    Send(CMD_RESET_LINE_WIDTH);
    // At frame 0 there is no earlier value to go back to, so the selected point gets -1, the value
    // for an unset width. The unselected point keeps its 0.25.
    EXPECT_FLOAT_EQ(point->fWidth.GetValue(0), -1.0f);
    EXPECT_FLOAT_EQ(Mesh()->GetPoint(1)->fWidth.GetValue(0), 0.25f);
}

TEST_F(DispatchTest, ShapeOrderMovesTheHighestSelectedShapeOnly)
{
    std::vector<M_Shape*> shapes;
    for (int32_t i = 0; i < 7; i++) {
        DrawRectangle(QV_Vector2 { 0.1f * float(i), 0 }, QV_Vector2 { 0.1f * float(i) + 0.05f, 0.05f });
        // A new shape goes on top, so the i-th rectangle is shape i. The pointers keep track of
        // the shapes when the commands below change their indexes.
        shapes.push_back(Mesh()->GetShape(i));
    }
    ASSERT_EQ(Mesh()->GetNumShapes(), 7);
    shapes[2]->fSelected = true;
    shapes[5]->fSelected = true;
    // Of the selected shapes 2 and 5, the higher one trades places with shape 6 and the other
    // stays where it is.
    Send(CMD_RAISE_SHAPE);
    EXPECT_EQ(Mesh()->GetShape(6), shapes[5]);
    EXPECT_EQ(Mesh()->GetShape(5), shapes[6]);
    EXPECT_EQ(Mesh()->GetShape(2), shapes[2]);
    // Shape 5 is still the highest selected one and goes from index 6 down to 0. The shapes it
    // passes move up by one, so shape 2 is now at index 3.
    Send(CMD_LOWER_TO_BACK);
    EXPECT_EQ(Mesh()->GetShape(0), shapes[5]);
    EXPECT_EQ(Mesh()->GetShape(3), shapes[2]);

    Send(CMD_HIDE_SHAPE);
    EXPECT_TRUE(shapes[2]->fHidden);
    EXPECT_FALSE(shapes[3]->fHidden);
    Send(CMD_SHOW_ALL_SHAPES);
    EXPECT_FALSE(shapes[2]->fHidden);
}

TEST_F(DispatchTest, SetLayerStartTimePutsTheLayersFirstFrameOnTheCurrentOne)
{
    VornLayer* layer = fDoc->GetSelectedLayer();
    SetFrame(30);
    Send(CMD_SET_LAYER_START_TIME);
    // The offset added to the current frame has to give the layer's first frame: 30 - 29 = 1.
    EXPECT_EQ(layer->TimingOffset(), -29);
    SetFrame(0);
    Send(CMD_SET_LAYER_START_TIME);
    // Frame 0 gives an offset of 0 and not 1 - 0 = 1.
    EXPECT_EQ(layer->TimingOffset(), 0);

    // Inside a group that starts later the group's offset is taken off.
    auto* group = new GroupLayer();
    auto* inner = new MeshLayer();
    fDoc->AddLayer(group);
    group->AddLayer(inner);
    group->SetTimingOffset(5);
    fDoc->SetSelLayer(inner);
    SetFrame(10);
    Send(CMD_SET_LAYER_START_TIME);
    // This is -14. Together with the group's 5 and the current frame it makes 10 + 5 - 14 = 1, the
    // layer's first frame again.
    EXPECT_EQ(inner->TimingOffset(), 1 - 5 - 10);
}

TEST_F(DispatchTest, ClearingTheDocumentsAnimationAsksAndForgetsTheUndoHistory)
{
    AddPoints(2);
    Mesh()->GetPoint(0)->fSelected = true;
    fDoc->GetSelectedLayer()->SetCurFrame(8);
    SetFrame(8);
    Send(CMD_PEAK); // Peak keys the curvature at frame 8, with undo
    ASSERT_EQ(fDoc->fUndoLevel, 1);
    fLayer->answer = 1; // No
    Send(CMD_CLEAR_DOCUMENT_ANIMATION);
    ASSERT_EQ(fLayer->questions.size(), 1u);
    EXPECT_EQ(fLayer->questions[0], "Are you sure you want to clear all animation from the document?");
    // Answering No leaves the Peak step in the history.
    EXPECT_EQ(fDoc->fUndoLevel, 1);

    fLayer->answer = 0; // Yes
    Send(CMD_CLEAR_DOCUMENT_ANIMATION);
    // Clearing the document's animation adds no step of its own and empties the history, taking
    // the level from 1 to 0, so it cannot be undone.
    EXPECT_EQ(fDoc->fUndoLevel, 0);
    EXPECT_TRUE(fDoc->fDirty);
    fLayer->passed.clear();
    Send(CMD_UNDO); // nothing left to undo
    // An undo with nothing to undo ends in the layer and does not reach the main window.
    EXPECT_TRUE(fLayer->passed.empty());

    // A group asks whether its sub-layers go too; a vector layer does not.
    Send(CMD_CLEAR_LAYER_ANIMATION);
    EXPECT_EQ(fLayer->questions.size(), 2u);
    auto* group = new GroupLayer();
    fDoc->AddLayer(group);
    fDoc->SetSelLayer(group);
    Send(CMD_RESET_ALL_CHANNELS);
    // The count was still 2 after the vector layer, from the No and the Yes above, so the group's
    // question is the third, at index 2.
    ASSERT_EQ(fLayer->questions.size(), 3u);
    EXPECT_EQ(fLayer->questions[2], "The selected layer may contain sub-layers.");
}

// Writes the whole document to memory, so that two states can be compared by everything that gets
// saved. The length comes from the stream position, so the text needs no terminator.
std::string SavedText(VornDoc& doc)
{
    QV_MemStream stream;
    stream.Open(0);
    doc.Write(nullptr, &stream);
    return std::string(stream.Data(), size_t(stream.Position()));
}

// Every command of the layer's table on a small document, once where it changes something and
// once where it finds nothing to change: a change is one undo step that gives back the text
// saved before and redoes the text after, and marks the document modified; no change keeps no
// step and leaves the mark alone.
TEST_F(DispatchTest, EveryCommandIsOneStepWhenItChangesTheDocumentAndNoneWhenItDoesNot)
{
    struct Row {
        const char* what;
        // Runs on a fresh document that holds three unselected points on one open curve.
        std::function<void()> setup;
        int32_t command;
        // Is 0 or 1, and also decides whether the document has to end up marked as modified.
        int32_t steps;
        // Changes only what is selected: no step of the history and no modified mark.
        bool selects = false;
    };
    // The helpers capture this and not the document or mesh, because both are replaced for every
    // row and have to be fetched when the setup runs.
    const auto selectPoint = [this] { Mesh()->GetPoint(1)->fSelected = true; };
    // The second rectangle lies above the first, so 0 selects the lower shape and 1 the top one.
    const auto twoShapes = [this](int32_t selected) {
        DrawRectangle(QV_Vector2 { 0, 0 }, QV_Vector2 { 0.1f, 0.1f });
        DrawRectangle(QV_Vector2 { 0.2f, 0 }, QV_Vector2 { 0.3f, 0.1f });
        Mesh()->GetShape(selected)->fSelected = true;
    };
    // Puts a key at frame 12 and then moves document and layer to frame 20, so the commands run on
    // a frame that has no key yet.
    const auto keyed = [this] {
        fDoc->GetSelectedLayer()->fAlpha.SetValue(12, 0.5f);
        SetFrame(20);
        fDoc->GetSelectedLayer()->SetCurFrame(20);
    };
    // Many commands have a row for either outcome. The rows from show grid onwards change editor
    // settings or the view and not the document, so they expect 0.
    const Row rows[] = {
        { "peak", selectPoint, CMD_PEAK, 1 },
        { "smooth on smooth points", selectPoint, CMD_SMOOTH, 0 },
        { "reset line width", [&] { selectPoint(); Mesh()->GetPoint(1)->fWidth.SetValue(0, 0.5f); }, CMD_RESET_LINE_WIDTH, 1 },
        { "reset line width unset", selectPoint, CMD_RESET_LINE_WIDTH, 0 },
        { "snap to grid", [&] { selectPoint(); gToggles.gridShown = true; }, CMD_SNAP_POINTS_TO_GRID, 1 },
        { "raise the lower shape", [&] { twoShapes(0); }, CMD_RAISE_SHAPE, 1 },
        { "raise the top shape", [&] { twoShapes(1); }, CMD_RAISE_SHAPE, 0 },
        { "raise the top shape to front", [&] { twoShapes(1); }, CMD_RAISE_TO_FRONT, 0 },
        { "lower the bottom shape", [&] { twoShapes(0); }, CMD_LOWER_SHAPE, 0 },
        { "lower the bottom shape to back", [&] { twoShapes(0); }, CMD_LOWER_TO_BACK, 0 },
        { "lower the top shape", [&] { twoShapes(1); }, CMD_LOWER_SHAPE, 1 },
        { "hide shape", [&] { twoShapes(1); }, CMD_HIDE_SHAPE, 1 },
        { "show all with none hidden", [&] { twoShapes(1); }, CMD_SHOW_ALL_SHAPES, 0 },
        { "reset points moved at 10", [&] { selectPoint(); SetFrame(10); fDoc->GetSelectedLayer()->SetCurFrame(10); Mesh()->GetPoint(1)->SetPos(QV_Vector2 { 0.5f, 0.5f }, 10); }, CMD_RESET_POINTS, 1 },
        // Unmoved points are keyed where they stand: a key more.
        { "reset points unmoved at 10", [&] { selectPoint(); SetFrame(10); fDoc->GetSelectedLayer()->SetCurFrame(10); }, CMD_RESET_POINTS, 1 },
        { "reset all points keyed there already", [&] { SetFrame(10); fDoc->GetSelectedLayer()->SetCurFrame(10); for (int32_t i = 0; i < 3; i++) Mesh()->GetPoint(i)->SetPos(Mesh()->GetPoint(i)->fAnimPos.GetValue(0), 10); }, CMD_RESET_ALL_POINTS, 0 },
        { "clear layer animation", keyed, CMD_CLEAR_LAYER_ANIMATION, 1 },
        { "clear layer animation without keys", [] {}, CMD_CLEAR_LAYER_ANIMATION, 0 },
        { "reset all channels", keyed, CMD_RESET_ALL_CHANNELS, 1 },
        { "reset all channels without keys", [&] { SetFrame(20); fDoc->GetSelectedLayer()->SetCurFrame(20); }, CMD_RESET_ALL_CHANNELS, 1 },
        { "set layer start time", [&] { SetFrame(30); }, CMD_SET_LAYER_START_TIME, 1 },
        { "set layer start time at 0", [] {}, CMD_SET_LAYER_START_TIME, 0 },
        { "reset all bones on a vector layer", [&] { SetFrame(30); }, CMD_RESET_ALL_BONES, 0 },
        { "release layer", [] {}, CMD_RELEASE_LAYER, 0 },
        { "select all", [] {}, CMD_SELECT_ALL, 0, true },
        { "select none", selectPoint, CMD_SELECT_NONE, 0, true },
        { "select inverse", [] {}, CMD_SELECT_INVERSE, 0, true },
        { "select connected", selectPoint, CMD_SELECT_CONNECTED, 0, true },
        { "copy", selectPoint, CMD_COPY, 0 },
        { "show grid", [] {}, CMD_SHOW_GRID, 0 },
        { "safe area", [] {}, CMD_SHOW_SAFE_AREA, 0 },
        { "frame skipping", [] {}, CMD_ALLOW_FRAME_SKIPPING, 0 },
        { "mute", [] {}, CMD_MUTE_AUDIO, 0 },
        { "hide controlled bones", [] {}, CMD_HIDE_CONTROLLED_BONES, 0 },
        { "reset view", [] {}, CMD_RESET_VIEW, 0 },
    };
    const EditorToggles toggles = gToggles;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Replaces the document, the layer and the scripts, so no row sees the undo history or the
        // selection of the one before. The fixture of the last row is left for the regular
        // TearDown.
        TearDown();
        SetUp();
        AddPoints(3);
        row.setup();
        // The setup may mark the document and add undo steps itself. The mark is cleared and the
        // text and level are taken after it, so what follows measures the command alone.
        fDoc->fDirty = false;
        const std::string before = SavedText(*fDoc);
        const int32_t level = fDoc->fUndoLevel;
        Send(row.command);
        // Put back at once: the toggles are global, and a grid or mute switched by this row would
        // otherwise carry over into the next one and into later tests.
        gToggles = toggles;
        const std::string after = SavedText(*fDoc);
        EXPECT_EQ(fDoc->fUndoLevel, level + row.steps);
        EXPECT_EQ(fDoc->fDirty, row.steps == 1);
        if (row.steps == 0) {
            // The selection may show in the saved text, so for these rows only the undo level and
            // the modified mark are checked.
            if (!row.selects) {
                EXPECT_EQ(after, before);
            }
            continue;
        }
        EXPECT_NE(after, before);
        // Comparing the full text shows that the undo leaves nothing of the change behind, and
        // that the redo brings back the same result and not just a similar one.
        Send(CMD_UNDO);
        EXPECT_EQ(SavedText(*fDoc), before);
        Send(CMD_REDO);
        EXPECT_EQ(SavedText(*fDoc), after);
    }
}

TEST_F(DispatchTest, TheRecordingToolsRectangleUndoesAndRedoes)
{
    DrawRectangle(QV_Vector2 { -0.2f, -0.2f }, QV_Vector2 { 0.3f, 0.1f });
    ASSERT_EQ(Mesh()->GetNumShapes(), 1);
    EXPECT_EQ(Mesh()->GetNumPoints(), 4);
    // The log writes the vectors with three decimals and the end of the drag before its start. The
    // zero pixel points are the ones DrawRectangle sets.
    EXPECT_NE(ToolLog().find("OnMouseUp pt=0,0 startPt=0,0 vec=0.300,0.100 startVec=-0.200,-0.200"), std::string::npos)
        << ToolLog();
    // A single undo removes the rectangle the tool drew, and a single redo restores it.
    Send(CMD_UNDO);
    EXPECT_EQ(Mesh()->GetNumShapes(), 0);
    Send(CMD_REDO);
    EXPECT_EQ(Mesh()->GetNumShapes(), 1);
}

TEST_F(DispatchTest, SelectingAToolShowsItAndBuildsItsWidgets)
{
    ToolScript* record = fScripts->Tool(ScriptedApp::kRecord);
    fLayer->SelectTool(record);
    EXPECT_EQ(fLayer->fCurrentTool, record);
    EXPECT_EQ(fLayer->fStatusBar->fLeftText, "Records every call and draws a rectangle");
    // The document remembers the tool by its name, while the status bar shows its description.
    EXPECT_EQ(fDoc->fCurrentTool, "RecordTool");
    // Without an icon the tool's row is the bar's second child, 8 pixels in.
    ASSERT_EQ(fLayer->fToolBar->fChildCount, 2);
    EXPECT_EQ(fLayer->fToolBar->fChildren[1], fLayer->fToolRow);
    EXPECT_EQ(fLayer->fToolRow->Frame().left, 8);
    EXPECT_EQ(fLayer->fToolRow->fChildCount, 2);
    // Selecting it again builds the row anew and updates it once more.
    fLayer->SelectTool(record);
    EXPECT_EQ(fLayer->fToolBar->fChildCount, 2);
    const std::string log = ToolLog();
    // The two pairs have to follow each other directly: each selection lays the row out before it
    // updates the widgets. A row kept from the first selection would leave out the second
    // DoLayout.
    EXPECT_NE(log.find("DoLayout\nUpdateWidgets frame=0\nDoLayout\nUpdateWidgets frame=0\n"), std::string::npos) << log;

    fLayer->SelectTool(nullptr);
    EXPECT_EQ(fLayer->fToolBar->fChildCount, 1); // only "Library"
    EXPECT_EQ(fLayer->fStatusBar->fLeftText, "");
    EXPECT_EQ(fDoc->fCurrentTool, "");
    // The row has left the bar with the tool, so the layer must not keep a pointer to it.
    EXPECT_EQ(fLayer->fToolRow, nullptr);
}

TEST_F(DispatchTest, AToolIconSitsCentredOnTheBarWithTheRowBesideIt)
{
    ToolScript* plain = fScripts->Tool(ScriptedApp::kPlainA);
    // Gives the tool a 24 by 24 icon without loading a picture; Allocate returns 0 when it
    // succeeds.
    ASSERT_EQ(plain->fIcon.Allocate(24, 24, 32), 0);
    const QV_Rect bar = fLayer->fToolBar->Frame();
    // The height is fixed at 32 so that the centred icon has a known position: (32 - 24) / 2 = 4
    // pixels from the top.
    fLayer->fToolBar->ResizeTo(RectWidth(bar), 32);
    fLayer->SelectTool(plain);
    // The children are the "Library" entry, the icon and the tool's row, in that order.
    ASSERT_EQ(fLayer->fToolBar->fChildCount, 3);
    ASSERT_NE(fLayer->fToolIcon, nullptr);
    EXPECT_EQ(fLayer->fToolBar->fChildren[1], fLayer->fToolIcon);
    EXPECT_EQ(fLayer->fToolIcon->Frame().left, 4);
    EXPECT_EQ(fLayer->fToolIcon->Frame().top, 4);
    EXPECT_EQ(fLayer->fToolIcon->fToolTipText, "Plain a");
    // The row starts at 36, which is the icon's left edge, its width and a gap of 8 added up.
    EXPECT_EQ(fLayer->fToolRow->Frame().left, 4 + 24 + 8);
}

TEST_F(DispatchTest, SelectByNameSkipsADisabledToolAndRunsAButton)
{
    fLayer->SelectToolByName("Plain_b");
    EXPECT_EQ(fLayer->fCurrentTool, fScripts->Tool(ScriptedApp::kPlainB));
    // The script decides from this Lua variable whether the tool is enabled. While it is off,
    // selecting by name leaves the current tool as it was.
    fScripts->Lua("SwitchableOff = true");
    fLayer->SelectToolByName("Switchable");
    EXPECT_EQ(fLayer->fCurrentTool, fScripts->Tool(ScriptedApp::kPlainB));
    fScripts->Lua("SwitchableOff = false");
    fLayer->SelectToolByName("Switchable");
    EXPECT_EQ(fLayer->fCurrentTool, fScripts->Tool(ScriptedApp::kSwitchable));
    fLayer->SelectToolByName("Stamp");
    // Selecting a button by name runs its script once and does not make it the current tool.
    EXPECT_EQ(fScripts->Global("StampRuns"), "1");
    EXPECT_EQ(fLayer->fCurrentTool, fScripts->Tool(ScriptedApp::kSwitchable));
    // An unknown name is ignored; it does not clear the current tool.
    fLayer->SelectToolByName("NoSuchTool");
    EXPECT_EQ(fLayer->fCurrentTool, fScripts->Tool(ScriptedApp::kSwitchable));
}

TEST_F(DispatchTest, ResetAllToolsResetsEveryToolButUpdatesOnlyTheCurrentOne)
{
    fLayer->SelectTool(fScripts->Tool(ScriptedApp::kRecord));
    Send(CMD_RESET_ALL_TOOLS);
    // The scripts add a letter to this variable as they are reset, so the text shows which tools
    // were reached and in what order.
    EXPECT_EQ(fScripts->Global("Resets"), "abcd");
    const std::string log = ToolLog();
    // The recording tool logs its reset instead of adding a letter. Its widgets are updated after
    // the reset, so they show the new values.
    EXPECT_NE(log.find("ResetPrefs\nUpdateWidgets"), std::string::npos) << log;
    Send(CMD_RESET_TOOL); // the current tool only
    // A second round over all the tools would have made the text longer.
    EXPECT_EQ(fScripts->Global("Resets"), "abcd");
}

} // namespace
