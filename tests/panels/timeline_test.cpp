// The timeline panel without a window: rows and frame tables from a document, the key commands
// against the channels they edit, the ruler and sequencer gestures through the mouse operations.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "animval.h"
#include "app_prefs.h"
#include "channelinfo.h"
#include "command_ids.h"
#include "interface_fonts.h"
#include "key_clipboard.h"
#include "m_point.h"
#include "meshlayer.h"
#include "panel_ids.h"
#include "panel_updates_held.h"
#include "qv_layer.h"
#include "qv_message.h"
#include "qv_tab_view.h"
#include "shell_messages.h"
#include "timeline_marks.h"
#include "timeline_wnd.h"
#include "vorndoc.h"

namespace {

// Records what the panel posts to the main window.
class Timeline : public TimelineWnd {
public:
    explicit Timeline(VornDoc* doc)
        : TimelineWnd(nullptr, doc)
    {
    }
    void PostUp(int32_t what) override { fPosted.push_back(what); }
    bool Posted(int32_t what) const
    {
        for (int32_t p : fPosted) {
            if (p == what)
                return true;
        }
        return false;
    }

    int32_t Row(int32_t id) const
    {
        for (int32_t row = 0; row < fRowCount; row++) {
            if (fRows[row].fID == id)
                return row;
        }
        return -1;
    }
    uint8_t Mark(int32_t id, int32_t frame) const
    {
        return InTable(frame) ? fTables[Row(id)].marks[Column(frame)] : uint8_t(0);
    }
    void Select(int32_t id, int32_t frame) { fTables[Row(id)].marks[Column(frame)] |= KEY_SELECTED; }
    // The x of a frame's centre on the ruler, the y of the ruler and of a row's line.
    int32_t X(int32_t frame) const { return RulerRect().left + fFrameWidth + 1 + (frame - FirstVisibleFrame()) * fFrameWidth; }
    int32_t RulerY() const { return RulerRect().top + 2; }

    std::vector<int32_t> fPosted;
};

std::set<int32_t> KeyFrames(AnimChannel& channel)
{
    std::set<int32_t> frames;
    for (int32_t k = 0; k < channel.CountKeys(); k++)
        frames.insert(channel.GetKeyWhen(k));
    return frames;
}

void Key(MeshLayer* layer, int32_t frame, float x = 1)
{
    layer->fTranslation.SetValue(frame, QV_Vector3 { x, 0, 0 });
}

class TimelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gPrefs.masterAnimChannel = false;
        layer = new MeshLayer;
        layer->SetName("Square");
        doc.AddLayer(layer);
        doc.SetSelLayer(layer);
        doc.SetCurFrame(0);
    }
    void TearDown() override { gPrefs.masterAnimChannel = false; }
    Timeline& Panel()
    {
        if (!panel)
            panel = std::make_unique<Timeline>(&doc);
        return *panel;
    }

    VornDoc doc;
    MeshLayer* layer = nullptr;
    std::unique_ptr<Timeline> panel;
};

TEST_F(TimelineTest, TimingOffsetShiftsLayerRowsButNotCameraRows)
{
    Key(layer, 3);
    Key(layer, 10);
    doc.fCameraZoom.SetValue(7, 2.0f);
    layer->SetTimingOffset(5);
    Timeline& t = Panel();
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, 5) & KEY_MARK);
    EXPECT_FALSE(t.Mark(CHANNEL_LAYER_T, 10) & KEY_MARK);
    // Keys at 0 and 3 fell below frame 0, yet the row still counts as animated.
    EXPECT_EQ(t.fTables[t.Row(CHANNEL_LAYER_T)].keyCount, 3);
    EXPECT_TRUE(t.IsRowShown(t.Row(CHANNEL_LAYER_T)));
    EXPECT_TRUE(t.Mark(CHANNEL_CAMERA_ZOOM, 7) & KEY_MARK);
    EXPECT_FALSE(t.Mark(CHANNEL_CAMERA_ZOOM, 2) & KEY_MARK);
}

TEST_F(TimelineTest, ModesCycleExtentsAndRowsShown)
{
    Key(layer, 10);
    layer->fTranslation.SetKeyInterp(10, INTERP_LINEAR, 0, 0);
    layer->fScale.SetValue(10, QV_Vector3 { 2, 2, 2 });
    layer->fScale.SetKeyInterp(10, INTERP_STEP, 0, 0);
    Key(layer, 20);
    layer->fTranslation.SetKeyInterp(20, INTERP_CYCLE, 0, 12);
    layer->fScale.SetValue(20, QV_Vector3 { 1, 1, 1 });
    layer->fScale.SetKeyInterp(20, INTERP_CYCLE, 5, -1);
    // A single key shows its row only when it is noisy at the channel's frame 0.
    layer->fRotationZ.SetKeyInterp(0, INTERP_NOISY, 0.1f, 0.5f);
    Timeline& t = Panel();
    const int32_t all = t.Row(CHANNEL_LAYER_ALL);
    EXPECT_EQ(t.fTables[all].modes[10], INTERP_SMOOTH) << "translation linear, scale step";
    EXPECT_EQ(t.fTables[t.Row(CHANNEL_LAYER_T)].modes[10], INTERP_LINEAR);
    EXPECT_EQ(t.fTables[t.Row(CHANNEL_LAYER_T)].extents[20], -10012);
    EXPECT_EQ(t.fTables[t.Row(CHANNEL_LAYER_S)].extents[20], 15);
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_S, 20) & KEY_CYCLE);
    EXPECT_TRUE(t.IsRowShown(t.Row(CHANNEL_LAYER_ROT_Z)));
    EXPECT_FALSE(t.IsRowShown(t.Row(CHANNEL_LAYER_ROT_X))) << "one smooth key at 0";
    EXPECT_FALSE(t.IsRowShown(all));

    gPrefs.masterAnimChannel = true;
    for (int32_t row = 0; row < t.fRowCount; row++)
        EXPECT_EQ(t.IsRowShown(row), row == all) << t.fRows[row].fID;
}

// The Settings dialog's switches take rows out of view in both channel modes; the keys stay.
TEST_F(TimelineTest, ChannelSwitchesHideTheirRowsAndKeepTheKeys)
{
    Key(layer, 10);
    layer->fScale.SetValue(10, QV_Vector3 { 2, 2, 2 });
    ResetChannelSwitches();
    Timeline& t = Panel();
    const int32_t translation = t.Row(CHANNEL_LAYER_T);
    const int32_t scale = t.Row(CHANNEL_LAYER_S);
    const int32_t all = t.Row(CHANNEL_LAYER_ALL);
    EXPECT_TRUE(t.IsRowShown(translation));
    gChannelSwitches[CHANNEL_LAYER_T - 10000] = false;
    EXPECT_FALSE(t.IsRowShown(translation));
    EXPECT_TRUE(t.IsRowShown(scale));
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, 10) & KEY_MARK);

    gPrefs.masterAnimChannel = true;
    EXPECT_TRUE(t.IsRowShown(all)) << "the switch of another row";
    gChannelSwitches[CHANNEL_LAYER_ALL - 10000] = false;
    EXPECT_FALSE(t.IsRowShown(all));
    ResetChannelSwitches();
    EXPECT_TRUE(t.IsRowShown(all));
}

TEST_F(TimelineTest, TablesGrowOnDemandAndNeverToAFarKey)
{
    Timeline& t = Panel();
    EXPECT_EQ(t.FrameTableLength(), 1024);
    t.SetFrame(5000, false);
    EXPECT_EQ(t.FrameTableLength(), 5048);
    EXPECT_EQ(doc.CurFrame(), 5000);

    // A key two billion frames out would ask for 64 tables that long.
    Key(layer, 2000000000);
    t.RebuildRows(false);
    EXPECT_LE(t.FrameTableLength(), TimelineWnd::kMaxTableLength);
    EXPECT_EQ(t.fTables[t.Row(CHANNEL_LAYER_T)].keyCount, 1);
}

TEST_F(TimelineTest, SelectChannelKeyMarksPairsAndAllChannels)
{
    doc.SetCurFrame(12);
    Timeline& t = Panel();
    t.Select(CHANNEL_LAYER_T, 0);
    t.SelectChannelKey(CHANNEL_LAYER_T);
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, 12) & KEY_MARK);
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_ALL, 12) & KEY_MARK);
    EXPECT_FALSE(t.Mark(CHANNEL_LAYER_T, 0) & KEY_SELECTED);
}

TEST_F(TimelineTest, DeleteKeepsFrameZeroAndSingleKeys)
{
    Key(layer, 5);
    Key(layer, 9);
    Timeline& t = Panel();
    t.SelectAllKeys();
    t.DeleteSelectedKeys();
    EXPECT_EQ(KeyFrames(layer->fTranslation), (std::set<int32_t> { 0 }));
    EXPECT_EQ(layer->fRotationZ.CountKeys(), 1);
    EXPECT_TRUE(t.Posted(MSG_REDRAW_VIEWS) && t.Posted(MSG_UPDATE_CONTROLS));
}

// A key command that finds nothing to change leaves the document as it was: no undo step that
// would give back nothing, and no modified mark. One that changes something keeps one step.
TEST_F(TimelineTest, KeyCommandsThatChangeNothingKeepNoUndoStep)
{
    Key(layer, 5);
    Key(layer, 9);
    layer->fTranslation.SetKeyInterp(5, INTERP_STEP, -1, -1);
    struct Case {
        const char* name;
        std::function<void(Timeline&)> run;
        bool changes;
    };
    const Case cases[] = {
        { "delete, nothing selected", [](Timeline& t) { t.DeleteSelectedKeys(); }, false },
        { "delete, only frame 0 and empty frames",
            [](Timeline& t) {
                t.Select(CHANNEL_LAYER_T, 0);
                t.Select(CHANNEL_LAYER_T, 3);
                t.DeleteSelectedKeys();
            },
            false },
        { "interpolation, nothing selected", [](Timeline& t) { t.SetSelectedInterp(INTERP_STEP, -1, -1); }, false },
        { "interpolation the key holds already",
            [](Timeline& t) {
                t.Select(CHANNEL_LAYER_T, 5);
                t.SetSelectedInterp(INTERP_STEP, -1, -1);
            },
            false },
        { "paste of a row the layer lacks",
            [](Timeline& t) {
                KeyClipboard& clipboard = TimelineKeyClipboard();
                clipboard.Clear();
                AnimVal level;
                level.SetValue(4, 0.5f);
                ASSERT_TRUE(clipboard.Take(t.Row(CHANNEL_LAYER_T), CHANNEL_AUDIO_LEVEL, 0, 4, level, 4));
                t.PasteKeys();
                clipboard.Clear();
            },
            false },
        { "a key added from the menu where the same key stands",
            [](Timeline& t) {
                t.fContextRow = t.Row(CHANNEL_LAYER_T);
                t.fContextFrame = 9;
                t.HandleMessage(std::make_unique<QV_Message>(CMD_ADD_KEYFRAME).get());
            },
            false },
        { "interpolation of a selected key", [](Timeline& t) {
             t.Select(CHANNEL_LAYER_T, 5);
             t.SetSelectedInterp(INTERP_LINEAR, -1, -1);
         },
            true },
        { "delete of a selected key", [](Timeline& t) {
             t.Select(CHANNEL_LAYER_T, 9);
             t.DeleteSelectedKeys();
         },
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.PrepUndo(nullptr);
        doc.fDirty = false;
        panel.reset();
        Timeline& t = Panel();
        const std::set<int32_t> before = KeyFrames(layer->fTranslation);
        const int32_t modeBefore = layer->fTranslation.GetKeyInterp(5).interpMode;
        c.run(t);
        EXPECT_EQ(doc.fUndoLevel, c.changes ? 1 : 0);
        EXPECT_EQ(doc.fDirty, c.changes);
        if (c.changes) {
            ASSERT_TRUE(doc.Undo());
            EXPECT_EQ(KeyFrames(layer->fTranslation), before);
            EXPECT_EQ(layer->fTranslation.GetKeyInterp(5).interpMode, modeBefore);
            ASSERT_TRUE(doc.Redo());
        } else {
            EXPECT_EQ(KeyFrames(layer->fTranslation), before);
            EXPECT_EQ(layer->fTranslation.GetKeyInterp(5).interpMode, modeBefore);
        }
    }
}

TEST_F(TimelineTest, CopyAndPaste)
{
    Key(layer, 5, 2);
    Key(layer, 8, 3);
    Timeline& t = Panel();
    t.Select(CHANNEL_LAYER_T, 5);
    t.Select(CHANNEL_LAYER_T, 8);
    t.MarkCopiedKeys();
    doc.SetCurFrame(20);
    t.PasteKeys();
    EXPECT_EQ(KeyFrames(layer->fTranslation), (std::set<int32_t> { 0, 5, 8, 20, 23 }));
    EXPECT_FLOAT_EQ(layer->fTranslation.GetValue(23).x, 3);
    EXPECT_EQ(t.Mark(CHANNEL_LAYER_T, 20) & (KEY_MARK | KEY_SELECTED | KEY_COPIED), KEY_MARK);

    // Near the tables' end the paste grows them rather than writing past them.
    doc.SetCurFrame(t.FrameTableLength() - 2);
    const int32_t at = doc.CurFrame();
    t.PasteKeys();
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, at + 3) & KEY_MARK);
    EXPECT_TRUE(layer->fTranslation.HasKey(at + 3));
}

TEST_F(TimelineTest, OverlappingPasteSkipsSourcesItOverwrote)
{
    for (int32_t f : { 10, 12, 20 })
        Key(layer, f, float(f));
    Timeline& t = Panel();
    for (int32_t f : { 10, 12, 20 })
        t.Select(CHANNEL_LAYER_T, f);
    t.MarkCopiedKeys();
    doc.SetCurFrame(15);
    t.PasteKeys();
    EXPECT_EQ(KeyFrames(layer->fTranslation), (std::set<int32_t> { 0, 10, 12, 15, 17, 20, 25 }));
    EXPECT_FLOAT_EQ(layer->fTranslation.GetValue(25).x, 20);
}

TEST_F(TimelineTest, DragsRefusedWhole)
{
    struct Case {
        const char* what;
        std::vector<int32_t> selected;
        std::vector<int32_t> unselected;
        int32_t from;
        int32_t to;
        std::set<int32_t> expected;
    };
    const Case cases[] = {
        { "past an unselected key", { 10 }, { 15 }, 10, 18, { 0, 10, 15 } },
        { "right by one into one", { 10 }, { 11 }, 10, 11, { 0, 10, 11 } },
        { "pointer at 0 aims at 1", { 5 }, {}, 5, 0, { 0, 1 } },
        { "key at 0 stays", { 0, 5 }, {}, 5, 7, { 0, 7 } },
        { "plain move", { 10, 12 }, { 20 }, 10, 14, { 0, 14, 16, 20 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        layer->fTranslation.Clear();
        for (int32_t f : c.selected)
            Key(layer, f);
        for (int32_t f : c.unselected)
            Key(layer, f);
        panel.reset();
        Timeline& t = Panel();
        for (int32_t f : c.selected)
            t.Select(CHANNEL_LAYER_T, f);
        t.fUndoPending = true;
        t.MoveSelectedKeys(c.from, c.to);
        EXPECT_EQ(KeyFrames(layer->fTranslation), c.expected);
    }
}

TEST_F(TimelineTest, StretchPreviewPastTheTablesStaysInBounds)
{
    Key(layer, 10);
    Key(layer, 20);
    Timeline& t = Panel();
    const int32_t row = t.Row(CHANNEL_LAYER_T);
    t.Select(CHANNEL_LAYER_T, 10);
    t.Select(CHANNEL_LAYER_T, 20);
    t.fTables[row].stretchFrames = { 10, 20 };
    t.fUndoPending = true;
    t.ScaleSelectedKeys(20, 3000, 10, false);
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, 3000) & KEY_MARK);
    t.ScaleSelectedKeys(20, 30, 10, true);
    EXPECT_EQ(KeyFrames(layer->fTranslation), (std::set<int32_t> { 0, 10, 30 }));
    EXPECT_EQ(StretchedFrame(20, 30, 10, 15), 20);
}

TEST_F(TimelineTest, InterpolationCommands)
{
    layer->SetTimingOffset(5);
    Key(layer, 15);
    Timeline& t = Panel();
    t.Select(CHANNEL_LAYER_T, 10);
    t.SetSelectedInterp(INTERP_CYCLE, -1, 30);
    EXPECT_FLOAT_EQ(layer->fTranslation.GetKeyInterp(15).val2, 35);

    t.Select(CHANNEL_LAYER_T, 10);
    EXPECT_EQ(t.SelectedInterpMode(), INTERP_CYCLE);
    // The noisy dialog gets the reciprocal of the stored scale and hands back what to store.
    gTimelineDialogs.noise = [](QV_Wnd*, float* amplitude, float* scale) {
        *amplitude = 0.3f;
        *scale = 1.0f / 4.0f;
        return true;
    };
    t.HandleMessage(std::make_unique<QV_Message>(CMD_KEY_NOISY).get());
    EXPECT_FLOAT_EQ(layer->fTranslation.GetKeyInterp(15).val2, 0.25f);
    t.Select(CHANNEL_LAYER_T, 10);
    float amplitude = 0;
    float scale = 0;
    t.SelectedNoiseParams(amplitude, scale);
    EXPECT_FLOAT_EQ(amplitude, 0.3f);
    EXPECT_FLOAT_EQ(scale, 4);

    // A stored parameter of 0 offers the default scale, not an infinite one.
    layer->fTranslation.SetKeyInterp(15, INTERP_NOISY, 0.3f, 0);
    t.RebuildRows(false);
    t.Select(CHANNEL_LAYER_T, 10);
    t.SelectedNoiseParams(amplitude, scale);
    EXPECT_FLOAT_EQ(scale, 2);
    gTimelineDialogs.noise = nullptr;
}

TEST_F(TimelineTest, AddKeyframeFromTheMenuContext)
{
    Key(layer, 24, 3);
    Timeline& t = Panel();
    t.fContextRow = t.Row(CHANNEL_LAYER_T);
    t.fContextFrame = 30;
    const int32_t undo = doc.fUndoLevel;
    t.HandleMessage(std::make_unique<QV_Message>(CMD_ADD_KEYFRAME).get());
    EXPECT_TRUE(layer->fTranslation.HasKey(30));
    EXPECT_FLOAT_EQ(layer->fTranslation.GetValue(30).x, 3);
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, 30) & KEY_MARK);
    EXPECT_EQ(doc.fUndoLevel, undo + 1);
}

// What the main window does for Edit > Undo and Redo: the document restores the layer, then 1006
// reaches the panel. A key added on the All Channels row keys every channel of the layer.
TEST_F(TimelineTest, UndoAndRedoRebuildTheRows)
{
    Key(layer, 24, 3);
    Timeline& t = Panel();
    t.fContextRow = t.Row(CHANNEL_LAYER_ALL);
    t.fContextFrame = 30;
    t.HandleMessage(std::make_unique<QV_Message>(CMD_ADD_KEYFRAME).get());
    ASSERT_TRUE(t.Mark(CHANNEL_LAYER_ALL, 30) & KEY_MARK);
    QV_Message rebuild(MSG_DOCUMENT_CHANGED);
    doc.Undo();
    t.HandleMessage(&rebuild);
    for (int32_t row = 0; row < t.fRowCount; row++)
        EXPECT_FALSE(t.fTables[row].marks[30] & KEY_MARK) << t.fRows[row].fID;
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_ALL, 24) & KEY_MARK);
    doc.Redo();
    t.HandleMessage(&rebuild);
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_ALL, 30) & KEY_MARK);
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, 30) & KEY_MARK);
}

// Keys made outside the panel (a tool, a script, an undo) reach the rows on the next notice the
// main layer passes on, the selection kept; unchanged keys leave the rows as they stand.
TEST_F(TimelineTest, FollowKeysRebuildsOnlyWhenTheKeysChanged)
{
    Key(layer, 10);
    Timeline& t = Panel();
    t.Select(CHANNEL_LAYER_T, 10);
    Key(layer, 24, 3);
    ASSERT_FALSE(t.Mark(CHANNEL_LAYER_T, 24) & KEY_MARK);
    t.FollowKeys();
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, 24) & KEY_MARK);
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, 10) & KEY_SELECTED);

    // Nothing changed: the tables are left alone (the stray mark stays).
    t.fTables[t.Row(CHANNEL_LAYER_T)].marks[40] |= KEY_MARK;
    t.FollowKeys();
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, 40) & KEY_MARK);

    // A mode change alone, a moved key and a removed key are changes.
    for (const auto& edit : std::vector<std::function<void()>> {
             [&] { layer->fTranslation.SetKeyInterp(24, INTERP_STEP, 0, 0); },
             [&] { layer->fTranslation.SetKeyWhen(2, 30); },
             [&] { layer->fTranslation.DeleteKey(30); } }) {
        edit();
        t.FollowKeys();
        EXPECT_FALSE(t.Mark(CHANNEL_LAYER_T, 40) & KEY_MARK);
        t.fTables[t.Row(CHANNEL_LAYER_T)].marks[40] |= KEY_MARK;
    }
    EXPECT_FALSE(t.Mark(CHANNEL_LAYER_T, 30) & KEY_MARK);
    EXPECT_FALSE(t.Mark(CHANNEL_LAYER_T, 24) & KEY_MARK);
}

// With every point selected the Selected rows repeat the Point Motion row's channels and All
// Channels repeats every row's: a key on a repeated channel and a point leaving the selection
// still reach every row that shows them.
TEST_F(TimelineTest, FollowKeysSeesRowsThatRepeatChannels)
{
    layer->fMesh.AddLonePoint(QV_Vector2(0.1f, 0.2f), 0);
    layer->fMesh.AppendPoint(QV_Vector2(0.3f, 0.2f), 0);
    layer->fMesh.AppendPoint(QV_Vector2(0.5f, 0.2f), 0);
    for (int32_t i = 0; i < layer->fMesh.fNumPoints; i++)
        layer->fMesh.GetPoint(i)->fSelected = true;
    Timeline& t = Panel();
    ASSERT_FALSE(t.Mark(CHANNEL_POINT_SEL, 10) & KEY_MARK);
    layer->fMesh.GetPoint(2)->SetPos(QV_Vector2(0.6f, 0.6f), 10);
    t.FollowKeys();
    for (int32_t id : { CHANNEL_POINT, CHANNEL_POINT_SEL, CHANNEL_LAYER_ALL })
        EXPECT_TRUE(t.Mark(id, 10) & KEY_MARK) << id;

    layer->fMesh.GetPoint(2)->fSelected = false;
    t.FollowKeys();
    EXPECT_FALSE(t.Mark(CHANNEL_POINT_SEL, 10) & KEY_MARK);
    EXPECT_TRUE(t.Mark(CHANNEL_POINT, 10) & KEY_MARK);

    // A key on a channel the walk met before, in a row of its own, is a change too.
    layer->fMesh.GetPoint(2)->fSelected = true;
    t.FollowKeys();
    layer->fMesh.GetPoint(1)->SetPos(QV_Vector2(0.4f, 0.4f), 20);
    t.FollowKeys();
    for (int32_t id : { CHANNEL_POINT, CHANNEL_POINT_SEL, CHANNEL_LAYER_ALL })
        EXPECT_TRUE(t.Mark(id, 20) & KEY_MARK) << id;
}

// The keys two panels show, row by row, whatever keys either has selected.
void ExpectSameRows(const TimelineWnd& a, const TimelineWnd& b)
{
    ASSERT_EQ(a.fRowCount, b.fRowCount);
    ASSERT_EQ(a.FrameTableLength(), b.FrameTableLength());
    for (int32_t row = 0; row < a.fRowCount; row++) {
        EXPECT_EQ(a.fRows[row].fID, b.fRows[row].fID);
        EXPECT_EQ(a.fRows[row].fSubChannels, b.fRows[row].fSubChannels) << a.fRows[row].fID;
        for (int32_t f = 0; f < a.FrameTableLength(); f++) {
            const auto keys = uint8_t(~(KEY_SELECTED | KEY_COPIED));
            ASSERT_EQ(a.fTables[row].marks[size_t(f)] & keys, b.fTables[row].marks[size_t(f)] & keys)
                << a.fRows[row].fID << " at " << f;
        }
        EXPECT_EQ(a.fTables[row].modes, b.fTables[row].modes) << a.fRows[row].fID;
        EXPECT_EQ(a.fTables[row].extents, b.fTables[row].extents) << a.fRows[row].fID;
        EXPECT_EQ(a.fTables[row].keyCount, b.fTables[row].keyCount) << a.fRows[row].fID;
    }
}

// Within one event's handling the panel is told of a change several times over: while panel
// updates are held it does nothing, and when the last hold goes its rows are what a panel built
// from the document at once shows.
TEST_F(TimelineTest, HeldChangesReachTheRowsOnceTheHoldEnds)
{
    Key(layer, 10);
    Timeline& t = Panel();
    QV_Message changed(MSG_DOCUMENT_CHANGED);
    for (const bool documentChanged : { false, true }) {
        SCOPED_TRACE(documentChanged ? "document changed" : "keys followed");
        t.Select(CHANNEL_LAYER_T, 10);
        const int32_t frame = documentChanged ? 30 : 24;
        {
            PanelUpdatesHeld outer;
            {
                PanelUpdatesHeld inner;
                Key(layer, frame, 3);
                t.FollowKeys();
                if (documentChanged)
                    t.HandleMessage(&changed);
                t.FollowKeys();
            }
            EXPECT_FALSE(t.Mark(CHANNEL_LAYER_T, frame) & KEY_MARK) << "an inner hold ending";
        }
        EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, frame) & KEY_MARK);
        EXPECT_EQ(bool(t.Mark(CHANNEL_LAYER_T, 10) & KEY_SELECTED), !documentChanged)
            << "only a document change drops the key selection";
        ExpectSameRows(t, Timeline(&doc));
    }

    // Without a hold a document change reaches the rows at once.
    Key(layer, 40, 4);
    t.HandleMessage(&changed);
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, 40) & KEY_MARK);
}

// A command the panel is given while a change waits (its key commands, a channel's key) reads
// and marks rows that show the document, and the waiting change does not undo what it marked.
TEST_F(TimelineTest, CommandsWithinAHoldSeeTheRowsSettled)
{
    Key(layer, 10);
    Timeline& t = Panel();
    {
        PanelUpdatesHeld held;
        Key(layer, 24, 3);
        QV_Message changed(MSG_DOCUMENT_CHANGED);
        t.HandleMessage(&changed);
        QV_Message selectAll(CMD_SELECT_ALL_KEYFRAMES);
        t.HandleMessage(&selectAll);
        EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, 24) & KEY_SELECTED);
        t.FollowKeys();
    }
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, 24) & KEY_SELECTED) << "the change was done before the command";
}

// All Channels lists every other row's channels; built from those rows' tables it must come out
// as adding its channels one by one does: marks, the mode of keys of several modes, the extent of
// the last cycle key met, the key count, with the layer shifted either way in time.
TEST_F(TimelineTest, AllChannelsIsWhatAddingEveryChannelGives)
{
    layer->fMesh.AddLonePoint(QV_Vector2(0.1f, 0.2f), 0);
    layer->fMesh.AppendPoint(QV_Vector2(0.3f, 0.2f), 0);
    layer->fMesh.GetPoint(1)->fSelected = true;
    layer->fMesh.GetPoint(1)->SetPos(QV_Vector2(0.4f, 0.4f), 20);
    layer->fMesh.GetPoint(1)->fAnimPos.SetKeyInterp(20, INTERP_CYCLE, 8, -1);
    layer->fMesh.GetPoint(0)->SetPos(QV_Vector2(0.2f, 0.1f), 12);
    layer->fMesh.GetPoint(0)->fAnimPos.SetKeyInterp(12, INTERP_STEP, 0, 0);
    Key(layer, 12);
    layer->fTranslation.SetKeyInterp(12, INTERP_STEP, 0, 0);
    Key(layer, 20);
    layer->fTranslation.SetKeyInterp(20, INTERP_CYCLE, 5, -1);
    layer->fScale.SetValue(20, QV_Vector3 { 2, 2, 2 });
    layer->fScale.SetKeyInterp(20, INTERP_LINEAR, 0, 0);
    layer->fScale.SetValue(33, QV_Vector3 { 1, 1, 1 });
    layer->fScale.SetKeyInterp(33, INTERP_CYCLE, 0, 4);
    for (const int32_t offset : { 0, -3, 5 }) {
        SCOPED_TRACE(offset);
        layer->SetTimingOffset(offset);
        Timeline t(&doc);
        const int32_t all = t.Row(CHANNEL_LAYER_ALL);
        ASSERT_GE(all, 0);
        const TimelineWnd::RowTables built = t.fTables[all];
        TimelineWnd::RowTables& added = t.fTables[all];
        std::fill(added.marks.begin(), added.marks.end(), uint8_t(0));
        std::fill(added.modes.begin(), added.modes.end(), KEY_NO_MODE);
        added.keyCount = 0;
        for (AnimChannel* channel : t.RowChannels(all))
            t.AddChannelKeys(all, channel, DefaultInterpSetting());
        EXPECT_EQ(built.marks, added.marks);
        EXPECT_EQ(built.modes, added.modes);
        EXPECT_EQ(built.extents, added.extents);
        EXPECT_EQ(built.keyCount, added.keyCount);
        const int32_t at12 = 12 - offset;
        if (at12 >= 0) {
            EXPECT_EQ(built.modes[size_t(at12)], INTERP_STEP);
        }
    }
}

// A mesh of that many points on one curve, mostly keyed at frame 0 alone as a drag of a large
// selection leaves them, with runs of points alike and others keyed at several frames in other
// modes: steps, cycles of both kinds, a pose of an action, curvatures and widths.
void BuildMixedKeys(MeshLayer* layer, int32_t points, int32_t selectEvery)
{
    M_Mesh& mesh = layer->fMesh;
    mesh.AddLonePoint(QV_Vector2(0, 0), 0);
    for (int32_t i = 1; i < points; i++)
        mesh.AppendPoint(QV_Vector2(0.001f * float(i), 0.5f), 0);
    for (int32_t i = 0; i < points; i++) {
        M_Point* point = mesh.GetPoint(i);
        point->fSelected = selectEvery > 0 && i % selectEvery == 0;
        if (i % 7 == 3) {
            point->SetPos(QV_Vector2(0.2f, 0.1f), 12);
            point->fAnimPos.SetKeyInterp(12, INTERP_STEP, 0, 0);
        }
        if (i % 11 == 5) {
            point->SetPos(QV_Vector2(0.3f, 0.1f), 20);
            point->fAnimPos.SetKeyInterp(20, i % 2 ? INTERP_CYCLE : INTERP_LINEAR, 8, -1);
        }
        if (i % 13 == 6) {
            point->SetPos(QV_Vector2(0.3f, 0.2f), 33);
            point->fAnimPos.SetKeyInterp(33, INTERP_CYCLE, 0, 4);
        }
        if (i % 17 == 2)
            point->SetCurvature(0.9f, 15);
        if (i % 19 == 4)
            point->fWidth.SetValue(9, 2.0f);
    }
    // Two points alike but for the pose key's action, which plays for a different length.
    for (int32_t i : { 1, 2 }) {
        AnimVec2& channel = mesh.GetPoint(i)->fAnimPos;
        channel.ActivateAction("wave");
        channel.SetValue(4 * i, QV_Vector2(0.5f, 0.5f));
        channel.fActiveAction = nullptr;
        channel.ActivateAction("");
        channel.InsertActionReference(40, "wave");
    }
}

// Every row, taken as a whole or from the row before it, marks what adding each of its channels
// one by one marks, on small and large meshes (large enough to be read on several threads), with
// all, some or none of the points selected.
TEST_F(TimelineTest, EveryRowIsWhatAddingEachChannelGives)
{
    struct Case {
        int32_t points;
        int32_t selectEvery;
        int32_t offset;
    };
    const Case cases[] = {
        { 9, 1, 0 },
        { 9, 3, 0 },
        { 9, 0, -3 },
        { 3000, 1, 0 },
        { 3000, 1, 5 },
        { 3000, 1, -3 },
        { 3000, 4, 0 },
        // Past two runs of kObjectsPerRun: the rows are listed and read on several threads.
        { 9000, 1, 0 },
        { 9000, 4, -3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.points << " points, every " << c.selectEvery << " selected, offset " << c.offset);
        VornDoc mixed;
        auto* mesh = new MeshLayer;
        mixed.AddLayer(mesh);
        mixed.SetSelLayer(mesh);
        BuildMixedKeys(mesh, c.points, c.selectEvery);
        mesh->SetTimingOffset(c.offset);
        Timeline t(&mixed);
        t.Select(CHANNEL_POINT_SEL, 0);
        t.RebuildRows(true);
        ASSERT_TRUE(t.Mark(CHANNEL_POINT_SEL, 0) & KEY_SELECTED);
        EXPECT_EQ(t.KeySignature(), t.fKeySignature);
        for (int32_t row = 0; row < t.fRowCount; row++) {
            SCOPED_TRACE(t.fRows[row].fID);
            const TimelineWnd::RowTables built = t.fTables[row];
            TimelineWnd::RowTables& added = t.fTables[row];
            for (uint8_t& mark : added.marks)
                mark &= uint8_t(KEY_SELECTED | KEY_COPIED);
            std::fill(added.modes.begin(), added.modes.end(), KEY_NO_MODE);
            added.keyCount = 0;
            for (AnimChannel* channel : t.RowChannels(row))
                t.AddChannelKeys(row, channel, DefaultInterpSetting());
            ASSERT_EQ(built.marks, added.marks);
            EXPECT_EQ(built.modes, added.modes);
            EXPECT_EQ(built.extents, added.extents);
            EXPECT_EQ(built.keyCount, added.keyCount);
        }
        // A change to a point keyed as the one before it still tells in the keys' digest.
        M_Mesh& points = mesh->fMesh;
        int32_t alike = c.points - 1;
        while (alike > 1
            && (points.GetPoint(alike)->fAnimPos.CountKeys() != 1
                || points.GetPoint(alike - 1)->fAnimPos.CountKeys() != 1))
            alike--;
        points.GetPoint(alike)->fAnimPos.SetKeyInterp(0, INTERP_LINEAR, 0, 0);
        EXPECT_NE(t.KeySignature(), t.fKeySignature);
    }
}

TEST_F(TimelineTest, RulerPlayRangeFrameRangeAndTiming)
{
    Timeline& t = Panel();
    const int32_t y = t.RulerY();
    auto click = [&](int32_t frame, int32_t button, int32_t modifiers) {
        t.MouseDown(t.X(frame), y, button, modifiers, nullptr);
        t.MouseUp(t.X(frame), y, button, modifiers, nullptr);
    };
    click(0, 1, 2);
    EXPECT_EQ(PlayRangeStart, -1);
    click(10, 1, 2);
    click(5, 2, 2);
    EXPECT_EQ(PlayRangeEnd, 5);
    EXPECT_EQ(PlayRangeStart, -1);
    click(10, 1, 2);
    EXPECT_EQ(PlayRangeStart, 10);
    EXPECT_EQ(PlayRangeEnd, -1);
    click(10, 1, 2);
    EXPECT_EQ(PlayRangeStart, -1);

    doc.SetStartFrame(1);
    doc.SetEndFrame(12);
    click(20, 1, 4);
    EXPECT_EQ(doc.StartFrame(), 1) << "beyond the end: a new end";
    EXPECT_EQ(doc.EndFrame(), 20);
    click(10, 1, 4);
    EXPECT_EQ(doc.StartFrame(), 10);
    click(5, 2, 4);
    EXPECT_EQ(doc.StartFrame(), 5) << "before the start: a new start";
    EXPECT_EQ(doc.EndFrame(), 20);
    click(15, 2, 4);
    EXPECT_EQ(doc.EndFrame(), 15);
    // The end clicked again, and a right click that drags nothing, leave the document unmodified
    // with no undo step.
    doc.fDirty = false;
    const int32_t level = doc.fUndoLevel;
    click(15, 2, 4);
    click(5, 2, 0);
    EXPECT_FALSE(doc.fDirty);
    EXPECT_EQ(doc.fUndoLevel, level);

    // A right drag by three frames moves the layer's keys three frames right.
    Key(layer, 10);
    t.RebuildRows(false);
    t.MouseDown(t.X(5), y, 2, 0, nullptr);
    t.MouseMoved(t.X(8), y, 0, nullptr);
    t.MouseUp(t.X(8), y, 2, 0, nullptr);
    EXPECT_EQ(layer->TimingOffset(), -3);
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, 13) & KEY_MARK);
}

// A shift-click on the ruler toggles an onion-skin frame for the canvas (eight at most), which
// redraws; the markers go with the document.
TEST_F(TimelineTest, ShiftClicksOnTheRulerToggleOnionSkinFrames)
{
    ClearOnionSkinFrames();
    Timeline& t = Panel();
    auto shiftClick = [&](int32_t frame) {
        t.MouseDown(t.X(frame), t.RulerY(), 1, 1, nullptr);
        t.MouseUp(t.X(frame), t.RulerY(), 1, 1, nullptr);
    };
    shiftClick(6);
    EXPECT_TRUE(IsOnionSkinFrame(6));
    EXPECT_TRUE(t.Posted(MSG_REDRAW_VIEWS));
    EXPECT_EQ(doc.CurFrame(), 0) << "the frame stays";
    shiftClick(6);
    EXPECT_FALSE(IsOnionSkinFrame(6));
    for (int32_t frame = 1; frame <= 9; frame++)
        shiftClick(frame);
    EXPECT_TRUE(IsOnionSkinFrame(8));
    EXPECT_FALSE(IsOnionSkinFrame(9)) << "a ninth finds no slot";
    t.SetDocument(nullptr);
    for (int32_t frame : OnionSkinFrames)
        EXPECT_EQ(frame, kOnionSkinOff);
}

// Onion-skin frames reach back as far as the document's frames do, and no further; the frame
// that marks a slot as off is none a document can hold.
TEST(OnionSkinFrames, ReachTheDocumentsEarliestFrame)
{
    struct Case {
        int32_t frame;
        int32_t earliest;
        bool taken;
    };
    const Case cases[] = {
        { 0, 0, true },
        { -1, 0, false },
        { -5, -10, true },
        { -10, -10, true },
        { -11, -10, false },
        { -100000, -200000, true },
        { kOnionSkinOff, kOnionSkinOff, false },
    };
    for (const Case& c : cases) {
        ClearOnionSkinFrames();
        EXPECT_EQ(ToggleOnionSkinFrame(c.frame, c.earliest), c.taken) << c.frame;
        EXPECT_EQ(IsOnionSkinFrame(c.frame), c.taken) << c.frame;
        EXPECT_EQ(OnionSkinShown(c.frame, c.earliest), c.taken) << c.frame;
    }
    ClearOnionSkinFrames();
}

TEST_F(TimelineTest, ScrubAndWheelMoveTheFrame)
{
    Timeline& t = Panel();
    t.MouseDown(t.X(7), t.RulerY(), 1, 0, nullptr);
    EXPECT_EQ(doc.CurFrame(), 7);
    t.MouseMoved(t.X(9), t.RulerY(), 0, nullptr);
    t.MouseUp(t.X(9), t.RulerY(), 1, 0, nullptr);
    EXPECT_EQ(doc.CurFrame(), 9);
    EXPECT_TRUE(t.Posted(CMD_STOP) && t.Posted(MSG_FRAME_CHANGED));

    doc.SetCurFrame(1);
    t.fPosted.clear();
    t.MouseWheel(1.0f, 100, 100, 0, nullptr);
    EXPECT_EQ(doc.CurFrame(), 0);
    EXPECT_TRUE(t.Posted(MSG_FRAME_CHANGED) && t.Posted(MSG_UPDATE_CONTROLS));
    t.fPosted.clear();
    t.MouseWheel(1.0f, 100, 100, 0, nullptr);
    EXPECT_EQ(doc.CurFrame(), 0);
    EXPECT_FALSE(t.Posted(MSG_FRAME_CHANGED));
    doc.SetCurFrame(5);
    t.fPosted.clear();
    t.MouseWheel(-1.0f, 100, 100, 0, nullptr);
    EXPECT_EQ(doc.CurFrame(), 6);
    EXPECT_FALSE(t.Posted(MSG_UPDATE_CONTROLS));
}

// A range from -10: the ruler's column before frame 0 and a drag past the ruler's left end go
// before 0, down to -10 and no further; the wheel and the key buttons reach there too.
TEST_F(TimelineTest, TheRulerWheelAndKeysReachARangeThatStartsBeforeZero)
{
    doc.SetStartFrame(-10);
    doc.SetEndFrame(100);
    Key(layer, -6);
    Key(layer, -2);
    Key(layer, 4);
    Key(layer, -30);
    Timeline& t = Panel();
    t.MouseDown(t.X(-1), t.RulerY(), 1, 0, nullptr);
    EXPECT_EQ(doc.CurFrame(), -1);
    t.MouseMoved(t.X(-4), t.RulerY(), 0, nullptr);
    EXPECT_EQ(doc.CurFrame(), -4);
    t.MouseMoved(t.X(-400), t.RulerY(), 0, nullptr);
    t.MouseUp(t.X(-400), t.RulerY(), 1, 0, nullptr);
    EXPECT_EQ(doc.CurFrame(), -10);

    t.MouseWheel(1.0f, 100, 100, 0, nullptr);
    EXPECT_EQ(doc.CurFrame(), -10);
    t.MouseWheel(-1.0f, 100, 100, 0, nullptr);
    EXPECT_EQ(doc.CurFrame(), -9);

    // Next and previous keys step over 0 both ways; the key at -30 lies before the range.
    const struct {
        int32_t from;
        int32_t command;
        int32_t to;
    } keys[] = {
        { -10, CMD_NEXT_KEYFRAME, -6 },
        { -6, CMD_NEXT_KEYFRAME, -2 },
        { -2, CMD_NEXT_KEYFRAME, 0 },
        { 0, CMD_NEXT_KEYFRAME, 4 },
        { 4, CMD_PREVIOUS_KEYFRAME, 0 },
        { 0, CMD_PREVIOUS_KEYFRAME, -2 },
        { -1, CMD_PREVIOUS_KEYFRAME, -2 },
        { -2, CMD_PREVIOUS_KEYFRAME, -6 },
        { -6, CMD_PREVIOUS_KEYFRAME, -6 },
        { -50, CMD_NEXT_KEYFRAME, -30 },
    };
    for (const auto& k : keys) {
        doc.SetCurFrame(k.from);
        QV_Message message(k.command);
        t.HandleMessage(&message);
        EXPECT_EQ(doc.CurFrame(), k.to) << k.from << " by " << k.command;
    }

    // A range that starts after 0 reaches frame 0 and not before it.
    doc.SetStartFrame(1);
    t.MouseDown(t.X(-1), t.RulerY(), 1, 0, nullptr);
    t.MouseUp(t.X(-1), t.RulerY(), 1, 0, nullptr);
    EXPECT_EQ(doc.CurFrame(), 0);
    t.MouseWheel(1.0f, 100, 100, 0, nullptr);
    EXPECT_EQ(doc.CurFrame(), 0);
    doc.SetCurFrame(-6);
    QV_Message previous(CMD_PREVIOUS_KEYFRAME);
    t.HandleMessage(&previous);
    EXPECT_EQ(doc.CurFrame(), -6);
}

// A range from -10: the tables begin there, so the keys before 0 are marked, scrolled to, drawn,
// selected by a click or a band, dragged (on their side of frame 0, whose key stays) and deleted;
// a range moved to start after 0 takes those columns away again.
TEST_F(TimelineTest, KeysBeforeZeroAreShownSelectedDraggedAndDeleted)
{
    doc.SetStartFrame(-10);
    doc.SetEndFrame(100);
    Key(layer, -6);
    Key(layer, -2);
    Key(layer, 4);
    Key(layer, -30);
    Timeline& t = Panel();
    EXPECT_EQ(t.TableStart(), -10);
    for (int32_t frame : { -6, -2, 0, 4 })
        EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, frame) & KEY_MARK) << frame;
    EXPECT_FALSE(t.Mark(CHANNEL_LAYER_T, -5) & KEY_MARK);
    t.ScrollToFrame(-40, false);
    EXPECT_EQ(t.FirstVisibleFrame(), 0) << "no frame before the range is gone to";
    t.ScrollToFrame(-9, false);
    EXPECT_EQ(t.FirstVisibleFrame(), -9);
    int32_t first = 0;
    int32_t last = 0;
    t.VisibleFrames(first, last);
    EXPECT_EQ(first, -9);
    t.Draw();

    const int32_t row = t.Row(CHANNEL_LAYER_T);
    int32_t y = -1;
    for (int32_t probe = t.IconColumnTop(); probe < t.IconColumnTop() + 200 && y < 0; probe++) {
        if (t.RowAtY(probe) == row)
            y = probe;
    }
    ASSERT_GE(y, 0);
    t.MouseDown(t.X(-6), y, 1, 0, nullptr);
    t.MouseUp(t.X(-6), y, 1, 0, nullptr);
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, -6) & KEY_SELECTED);
    EXPECT_FALSE(t.Mark(CHANNEL_LAYER_T, -2) & KEY_SELECTED);
    // Dragged right, the key stops short of -2's key it would pass; left, it goes as far asked.
    t.MouseDown(t.X(-6), y, 1, 0, nullptr);
    t.MouseMoved(t.X(-1), y, 0, nullptr);
    t.MouseMoved(t.X(-8), y, 0, nullptr);
    t.MouseUp(t.X(-8), y, 1, 0, nullptr);
    EXPECT_EQ(KeyFrames(layer->fTranslation), (std::set<int32_t> { -30, -8, -2, 0, 4 }));
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, -8) & KEY_SELECTED) << "the selection survives the rebuild";
    // -2's key dragged right stays before 0.
    t.MouseDown(t.X(-2), y, 1, 0, nullptr);
    t.MouseMoved(t.X(3), y, 0, nullptr);
    t.MouseUp(t.X(3), y, 1, 0, nullptr);
    EXPECT_EQ(KeyFrames(layer->fTranslation), (std::set<int32_t> { -30, -8, -1, 0, 4 }));

    // A band over -9 to 1 selects -8, -1 and 0; Delete takes all but frame 0's.
    t.MouseDown(t.X(-9) - 2, y - 3, 1, 0, nullptr);
    t.MouseMoved(t.X(1) + 2, y + 3, 0, nullptr);
    t.MouseUp(t.X(1) + 2, y + 3, 1, 0, nullptr);
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, -8) & KEY_SELECTED);
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, -1) & KEY_SELECTED);
    t.DeleteSelectedKeys();
    EXPECT_EQ(KeyFrames(layer->fTranslation), (std::set<int32_t> { -30, 0, 4 }));

    // A range that starts after 0 again: the tables begin at 0, where the view goes too.
    doc.SetStartFrame(1);
    t.RebuildRows(false);
    EXPECT_EQ(t.TableStart(), 0);
    EXPECT_EQ(t.FirstVisibleFrame(), 0);
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, 4) & KEY_MARK);
}

TEST_F(TimelineTest, KeyClicksSelectAndDragOneUndoLevel)
{
    Key(layer, 10);
    Key(layer, 12);
    Timeline& t = Panel();
    const int32_t row = t.Row(CHANNEL_LAYER_T);
    int32_t y = -1;
    for (int32_t probe = t.IconColumnTop(); probe < t.IconColumnTop() + 200 && y < 0; probe++) {
        if (t.RowAtY(probe) == row)
            y = probe;
    }
    ASSERT_GE(y, 0);
    t.MouseDown(t.X(10), y, 1, 0, nullptr);
    t.MouseUp(t.X(10), y, 1, 0, nullptr);
    t.MouseDown(t.X(12), y, 1, 1, nullptr);
    t.MouseUp(t.X(12), y, 1, 1, nullptr);
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, 10) & KEY_SELECTED);
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, 12) & KEY_SELECTED);
    const int32_t undo = doc.fUndoLevel;
    t.MouseDown(t.X(12), y, 1, 0, nullptr);
    t.MouseMoved(t.X(14), y, 0, nullptr);
    t.MouseMoved(t.X(16), y, 0, nullptr);
    t.MouseUp(t.X(16), y, 1, 0, nullptr);
    EXPECT_EQ(KeyFrames(layer->fTranslation), (std::set<int32_t> { 0, 14, 16 }));
    EXPECT_EQ(doc.fUndoLevel, undo + 1);
    EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, 14) & KEY_SELECTED) << "the selection survives the rebuild";

    // Dragged away and back where they were: no step, the document unmodified, and the step
    // waiting to be redone kept.
    doc.PrepUndo(layer);
    layer->fExtraLines = 3;
    ASSERT_TRUE(doc.Undo());
    QV_Message rebuild(MSG_DOCUMENT_CHANGED);
    t.HandleMessage(&rebuild);
    t.MouseDown(t.X(14), y, 1, 0, nullptr);
    t.MouseUp(t.X(14), y, 1, 0, nullptr);
    t.MouseDown(t.X(16), y, 1, 1, nullptr);
    t.MouseUp(t.X(16), y, 1, 1, nullptr);
    ASSERT_TRUE(t.Mark(CHANNEL_LAYER_T, 16) & KEY_SELECTED);
    doc.fDirty = false;
    t.MouseDown(t.X(16), y, 1, 0, nullptr);
    t.MouseMoved(t.X(19), y, 0, nullptr);
    t.MouseMoved(t.X(16), y, 0, nullptr);
    t.MouseUp(t.X(16), y, 1, 0, nullptr);
    EXPECT_EQ(KeyFrames(layer->fTranslation), (std::set<int32_t> { 0, 14, 16 }));
    EXPECT_EQ(doc.fUndoLevel, undo + 1);
    EXPECT_FALSE(doc.fDirty);
    EXPECT_TRUE(doc.CanRedo());
}

// A key clicked in the row shown (the one "All Channels" row when channels are consolidated),
// Copy, another frame, Paste: the channel gets the key, in both modes; the rows rebuilt between
// (a step from frame 0 with the arrow keys does that) lose nothing, and the next document's
// layer takes the same key.
TEST_F(TimelineTest, AClickedKeyCopiesAndPastesInBothChannelModes)
{
    for (const bool consolidated : { true, false }) {
        SCOPED_TRACE(consolidated ? "consolidated" : "one row per channel");
        gPrefs.masterAnimChannel = consolidated;
        layer->fTranslation.Clear();
        Key(layer, 0, 0);
        Key(layer, 5, 2);
        doc.SetCurFrame(0);
        panel.reset();
        Timeline& t = Panel();
        const int32_t row = t.Row(consolidated ? CHANNEL_LAYER_ALL : CHANNEL_LAYER_T);
        int32_t y = -1;
        for (int32_t probe = t.IconColumnTop(); probe < t.IconColumnTop() + 400 && y < 0; probe++) {
            if (t.RowAtY(probe) == row)
                y = probe;
        }
        ASSERT_GE(y, 0);
        t.MouseDown(t.X(5), y, 1, 0, nullptr);
        t.MouseUp(t.X(5), y, 1, 0, nullptr);
        QV_Message copy(CMD_COPY);
        t.HandleMessage(&copy);
        // The ruler takes the document to frame 20; the main window refreshes the panel.
        t.MouseDown(t.X(20), t.RulerY(), 1, 0, nullptr);
        t.MouseUp(t.X(20), t.RulerY(), 1, 0, nullptr);
        ASSERT_EQ(doc.CurFrame(), 20);
        QV_Message rebuild(MSG_DOCUMENT_CHANGED);
        t.HandleMessage(&rebuild);
        QV_Message paste(CMD_PASTE);
        t.HandleMessage(&paste);
        EXPECT_EQ(KeyFrames(layer->fTranslation), (std::set<int32_t> { 0, 5, 20 }));
        EXPECT_FLOAT_EQ(layer->fTranslation.GetValue(20).x, 2);
        EXPECT_TRUE(t.Mark(CHANNEL_LAYER_T, 20) & KEY_MARK);

        VornDoc other;
        auto* target = new MeshLayer;
        other.AddLayer(target);
        other.SetSelLayer(target);
        other.SetCurFrame(30);
        Timeline next(&other);
        next.HandleMessage(&paste);
        EXPECT_EQ(KeyFrames(target->fTranslation), (std::set<int32_t> { 0, 30 }));
        EXPECT_FLOAT_EQ(target->fTranslation.GetValue(30).x, 2);
        EXPECT_TRUE(next.Posted(1001));
        EXPECT_EQ(other.fUndoLevel, 1) << "one undo level for the paste";
    }
}

TEST_F(TimelineTest, SequencerLinesAndDrag)
{
    auto* hidden = new MeshLayer;
    hidden->fVisible = false;
    doc.AddLayer(hidden);
    auto* top = new MeshLayer;
    doc.AddLayer(top);
    Timeline& t = Panel();
    t.fTabBar->fSelTab = 1;
    t.HandleMessage(std::make_unique<QV_Message>(7001).get());
    ASSERT_EQ(t.fViewMode, 3);
    const int32_t first = t.KeyAreaRect().top + t.fHeaderHeight;
    EXPECT_EQ(t.SequencerLayerAt(0, first + 5), top);
    EXPECT_EQ(t.SequencerLayerAt(0, first + 32 + 5), layer) << "the hidden layer takes no line";
    EXPECT_EQ(t.SequencerLayerAt(0, first + 64 + 5), nullptr);

    const int32_t y = first + 32 + 5;
    const int32_t undo = doc.fUndoLevel;
    t.MouseDown(t.X(10), y, 1, 0, nullptr);
    t.MouseUp(t.X(10), y, 1, 0, nullptr);
    EXPECT_EQ(doc.GetSelectedLayer(), layer);
    EXPECT_EQ(doc.fUndoLevel, undo);
    EXPECT_EQ(layer->TimingOffset(), 0);
    t.MouseDown(t.X(10), y, 1, 0, nullptr);
    t.MouseMoved(t.X(12), y, 0, nullptr);
    t.MouseMoved(t.X(14), y, 0, nullptr);
    t.MouseUp(t.X(14), y, 1, 0, nullptr);
    EXPECT_EQ(layer->TimingOffset(), -4);
    EXPECT_EQ(doc.fUndoLevel, undo + 1);
    EXPECT_EQ(t.fSeqLayer, nullptr) << "the pressed layer is not kept past the gesture";
}

TEST(TimelineDrawing, RulerStepsAndSecondLabels)
{
    EXPECT_EQ(RulerLabelStep(8), 6);
    EXPECT_EQ(RulerLabelStep(4), 12);
    EXPECT_EQ(RulerLabelStep(1), 48);
    EXPECT_STREQ(SecondsLabel(24, 24, true).CString(), "00:00:01:00");
    EXPECT_STREQ(SecondsLabel(86400, 24, true).CString(), "01:00:00:00");
    EXPECT_STREQ(SecondsLabel(24, 24, false).CString(), "1");
    EXPECT_STREQ(SecondsLabel(86400, 24, false).CString(), "3600");
    // Seconds before 0 carry one sign before the whole timecode.
    EXPECT_STREQ(SecondsLabel(-24, 24, true).CString(), "-00:00:01:00");
    EXPECT_STREQ(SecondsLabel(-86400 - 48, 24, true).CString(), "-01:00:02:00");
    EXPECT_STREQ(SecondsLabel(-24, 24, false).CString(), "-1");
}

TEST(TimelineZoom, WidthsStayWithinOneToEight)
{
    VornDoc doc;
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    doc.SetSelLayer(layer);
    TimelineWnd t(nullptr, &doc);
    QV_Message in(CMD_TIMELINE_ZOOM_IN);
    t.HandleMessage(&in);
    EXPECT_EQ(t.fFrameWidth, 8);
    QV_Message out(CMD_TIMELINE_ZOOM_OUT);
    for (int32_t expected : { 4, 2, 1, 1 }) {
        t.HandleMessage(&out);
        EXPECT_EQ(t.fFrameWidth, expected);
    }
    for (int32_t expected : { 2, 4, 8 }) {
        t.HandleMessage(&in);
        EXPECT_EQ(t.fFrameWidth, expected);
    }
}

} // namespace

namespace {

// The panel drawn into a layer of its own (no window): pixels read back from the layer's image.
class TimelineDrawingTest : public TimelineTest {
protected:
    class Watched : public Timeline {
    public:
        using Timeline::Timeline;
        void Invalidate(int32_t left, int32_t top, int32_t right, int32_t bottom) override
        {
            fFlushed.push_back(QV_Rect { left, top, right, bottom });
        }
        void Refresh() override { fFlushed.push_back(Bounds()); }
        std::vector<QV_Rect> fFlushed;
    };

    void SetUp() override
    {
        TimelineTest::SetUp();
        if (!gWidgetFont) {
            CreateInterfaceFonts();
            fOwnFonts = true;
        }
        Key(layer, 6);
        Key(layer, 24);
        watched = new Watched(&doc);
        host = std::make_unique<QV_Layer>(0);
        host->ResizeTo(watched->Size().x, watched->Size().y);
        host->AddView(watched);
    }
    void TearDown() override
    {
        host.reset();
        if (fOwnFonts)
            DeleteInterfaceFonts();
        TimelineTest::TearDown();
    }
    rgb_color Pixel(int32_t x, int32_t y) const
    {
        const QV_PixelBuffer& image = host->fImage.buffer;
        const uint8_t* p = image.pixels + y * image.rowBytes + x * 4;
        return rgb_color { p[2], p[1], p[0], p[3] };
    }
    // The key row's line: the first row shown is "All Channels".
    int32_t RowY() const { return watched->IconColumnTop() + 8; }
    int32_t KeyX(int32_t frame) const { return watched->FrameX(frame, watched->FirstVisibleFrame()); }

    Watched* watched = nullptr;
    std::unique_ptr<QV_Layer> host;
    bool fOwnFonts = false;
};

bool Same(rgb_color a, rgb_color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

TEST_F(TimelineDrawingTest, KeysAreIconsAtWidthEightAndEllipsesBelow)
{
    gPrefs.masterAnimChannel = true;
    const rgb_color fill { 154, 175, 194, 255 };
    const rgb_color outline { 23, 47, 90, 255 };
    watched->Draw();
    EXPECT_FALSE(Same(Pixel(KeyX(6), RowY() + 1), fill) || Same(Pixel(KeyX(6), RowY() + 1), outline));
    QV_Message out(CMD_TIMELINE_ZOOM_OUT);
    watched->HandleMessage(&out);
    watched->HandleMessage(&out);
    ASSERT_EQ(watched->fFrameWidth, 2);
    EXPECT_TRUE(Same(Pixel(KeyX(6), RowY() + 1), fill) || Same(Pixel(KeyX(6), RowY() + 1), outline));
    // Frame 0's number is red, others in the text colour.
    const QV_Rect r = watched->RulerRect();
    auto redIn = [&](int32_t x0, int32_t x1) {
        for (int32_t y = r.top + 1; y < r.bottom - 5; y++) {
            for (int32_t x = x0; x <= x1; x++) {
                const rgb_color c = Pixel(x, y);
                if (c.r > 200 && c.g < 90 && c.b < 90)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(redIn(KeyX(0) - 4, KeyX(0) + 4));
    EXPECT_FALSE(redIn(KeyX(24) - 8, KeyX(24) + 8));
}

TEST_F(TimelineDrawingTest, PlayingForwardRepaintsOnlyTheStrip)
{
    watched->Draw();
    const QV_Rect k = watched->KeyAreaRect();
    const int32_t probeY = k.bottom - 2;
    const int32_t far = KeyX(20);
    const rgb_color before = Pixel(far, probeY);
    watched->fFlushed.clear();
    watched->SetFrame(1, true);
    watched->SetFrame(2, true);
    ASSERT_FALSE(watched->fFlushed.empty());
    const QV_Rect strip = watched->fFlushed.back();
    EXPECT_LE(strip.left, KeyX(1));
    EXPECT_GE(strip.right, KeyX(2));
    EXPECT_LT(strip.right, KeyX(6)) << "only the columns between the two frames";
    EXPECT_TRUE(Same(Pixel(KeyX(2), probeY), rgb_color { 255, 0, 0, 255 })) << "the new frame line";
    EXPECT_TRUE(Same(Pixel(far, probeY), before));
    // Stopped, the whole panel goes to the window again.
    watched->SetFrame(3, false);
    EXPECT_EQ(watched->fFlushed.back().right, watched->Bounds().right);
}

} // namespace

namespace {

// A layer shifted as far as a record or the older fields allow, with a key at the last frame:
// the ruler's start and end marks and every key land far outside the window without a sum or a
// product leaving 32 bits (the sanitizers of the test build stop at the first that does).
TEST_F(TimelineDrawingTest, FarOffsetsAndKeysDrawOutsideTheWindow)
{
    Key(layer, INT32_MAX);
    for (int32_t offset :
        { INT32_MAX, INT32_MIN, VornLayer::kMaxTimingOffset, -VornLayer::kMaxTimingOffset }) {
        layer->fTimingOffset = offset;
        watched->RebuildRows(false);
        watched->Draw();
        EXPECT_LE(watched->FrameX(int64_t(INT32_MAX) - INT32_MIN, 0), int32_t(1) << 28);
        EXPECT_GE(watched->FrameX(INT32_MIN, INT32_MAX), -(int32_t(1) << 28));
    }
}

} // namespace
