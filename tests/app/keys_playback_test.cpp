// The main layer's keys, menu states, dropped files and playback over the test scripts, without
// a window: a fake tick counter stands in for the clock, and what the layer passes on to the
// main window is recorded.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "../core/scratch_folder.h"
#include "app_prefs.h"
#include "bonelayer.h"
#include "canvas_view.h"
#include "command_ids.h"
#include "document_shell.h"
#include "m_bone.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_skeleton.h"
#include "main_layer.h"
#include "meshlayer.h"
#include "qv_button.h"
#include "qv_keys.h"
#include "qv_menu.h"
#include "qv_menu_bar.h"
#include "qv_message.h"
#include "qv_sound_mixer.h"
#include "qv_stopwatch.h"
#include "qv_text_control.h"
#include "resource_images.h"
#include "scripted_app.h"
#include "shell_hooks.h"
#include "status_bar.h"
#include "timeline_marks.h"
#include "vorndoc.h"

namespace {

uint32_t gFakeTicks = 0;
uint32_t FakeTicks()
{
    return gFakeTicks;
}
std::vector<uint32_t> gSleeps;
void FakeSleep(uint32_t ms)
{
    gSleeps.push_back(ms);
    gFakeTicks += ms;
}
std::vector<int32_t> gLaterCommands;
int32_t RecordLaterCommand(MainLayer*, int32_t command, QV_Message*)
{
    gLaterCommands.push_back(command);
    return 1;
}
std::vector<std::string> gCanvasCommands;
bool RecordCanvasCommand(QV_View*, int32_t command, const char* path)
{
    gCanvasCommands.push_back(std::to_string(command) + " " + (path ? path : ""));
    return true;
}

class KeyLayer : public MainLayer {
public:
    KeyLayer()
        : MainLayer(nullptr, 0, 0, 999, 699)
    {
    }
    void PassOn(QV_Message* message) override
    {
        QV_String path;
        passed.push_back(message->fWhat);
        if (message->FindString("path", path))
            paths.push_back(std::to_string(message->fWhat) + " " + path.CString());
    }
    // Every frame change takes that long to draw.
    void HandleMessage(QV_Message* message) override
    {
        if (message && message->fWhat == MSG_FRAME_CHANGED)
            gFakeTicks += redrawMs;
        MainLayer::HandleMessage(message);
    }
    int32_t AskDroppedImage() override
    {
        asked++;
        return answer;
    }
    bool Passed(int32_t what) const
    {
        for (int32_t id : passed) {
            if (id == what)
                return true;
        }
        return false;
    }
    std::vector<int32_t> passed;
    std::vector<std::string> paths;
    int32_t asked = 0;
    int32_t answer = 2;
    uint32_t redrawMs = 0;
};

class KeysAndPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        fWarning = gMissingImageWarning;
        gMissingImageWarning = [](const char*) {};
        fLog = std::make_unique<ScopedEnv>("CELVANE_TOOL_LOG", fFolder.File("tool.log").c_str());
        fScripts = std::make_unique<ScriptedApp>();
        QV_SetStopwatchTickSource(FakeTicks);
        gFakeTicks = 0xFFFFF000u; // presses cross the counter's wrap
        gSleeps.clear();
        gCanvasCommands.clear();
        fSleep = gPlaybackSleep;
        gPlaybackSleep = FakeSleep;
        gShellHooks.canvasCommand = RecordCanvasCommand;
        gShellHooks.runLayerCommand = RecordLaterCommand;
        gLaterCommands.clear();
        fToggles = gToggles;
        fPrefs = gPrefs;
        ClearPlayRange();
        fDoc = MakeNewDocument();
        fLayer = std::make_unique<KeyLayer>();
        gShellHooks.makeCanvasView = MakeCanvasView;
        fLayer->SetDocument(fDoc);
        gShellHooks.makeCanvasView = nullptr;
        fLayer->passed.clear();
    }
    void TearDown() override
    {
        fLayer.reset();
        delete fDoc;
        fScripts.reset();
        QV_SetStopwatchTickSource(nullptr);
        gPlaybackSleep = fSleep;
        gShellHooks.canvasCommand = nullptr;
        gShellHooks.runLayerCommand = nullptr;
        gToggles = fToggles;
        gPrefs = fPrefs;
        ClearPlayRange();
        gMissingImageWarning = fWarning;
    }

    void Send(int32_t what)
    {
        QV_Message message(what);
        fLayer->HandleMessage(&message);
    }
    void Key(int32_t key, int32_t modifiers = 0) { fLayer->KeyDown(key, modifiers); }
    // A press of the space key held for that long.
    void Space(uint32_t ms)
    {
        fLayer->KeyDown(' ', 0);
        gFakeTicks += ms;
        fLayer->KeyUp(' ', 0);
    }
    M_Mesh* Mesh() { return static_cast<MeshLayer*>(fDoc->GetSelectedLayer())->Mesh(); }
    std::string ToolLog() { return fFolder.Get("tool.log"); }
    void ClearToolLog() { std::ofstream(fFolder.File("tool.log"), std::ios::trunc); }
    bool ToolGotKey(int32_t code) { return ToolLog().find("OnKeyDown key=" + std::to_string(code)) != std::string::npos; }
    void UseRecordTool(const char* name = "RecordTool")
    {
        ToolScript* tool = fScripts->Tool(ScriptedApp::kRecord);
        // Another name for the same script table, so that the layer's name rules apply to it.
        fScripts->Lua(std::string(name) + " = RecordTool");
        tool->fTableName = name;
        fLayer->fCurrentTool = tool;
        ClearToolLog();
    }
    QV_Menu* MenuHolding(int32_t id)
    {
        for (int32_t i = 0; i < fLayer->fMenuBar->fMenuCount; i++) {
            QV_Menu* menu = fLayer->fMenuBar->fMenus[i];
            for (int32_t j = 0; j < menu->fCount; j++) {
                if (menu->fMessages[j] == id)
                    return menu;
            }
        }
        return nullptr;
    }
    bool Enabled(int32_t id) { return MenuHolding(id)->IsEnabled(id); }
    bool Checked(int32_t id) { return MenuHolding(id)->IsChecked(id); }

    ScratchFolder fFolder;
    std::unique_ptr<ScopedEnv> fLog;
    std::unique_ptr<ScriptedApp> fScripts;
    VornDoc* fDoc = nullptr;
    std::unique_ptr<KeyLayer> fLayer;
    EditorToggles fToggles {};
    ShellPrefs fPrefs {};
    void (*fWarning)(const char*) = nullptr;
    void (*fSleep)(uint32_t) = nullptr;
};

TEST_F(KeysAndPlayback, MenusFollowTheDocument)
{
    fLayer->ClearDocument();
    gToggles.allowFrameSkipping = true;
    fLayer->UpdateMenus();
    // Every Edit, Draw, Bone, View and Animation item is off; Preferences, New and Open stay.
    for (const char* title : { "Edit", "Draw", "Bone", "View", "Animation" }) {
        for (int32_t i = 0; i < fLayer->fMenuBar->fMenuCount; i++) {
            QV_Menu* menu = fLayer->fMenuBar->fMenus[i];
            if (menu->fTitle != title)
                continue;
            for (int32_t j = 0; j < menu->fCount; j++) {
                const int32_t id = menu->fMessages[j];
                if (id != 0 && id != CMD_PREFERENCES) {
                    EXPECT_FALSE(menu->IsEnabled(id)) << title << " " << id;
                }
            }
        }
    }
    EXPECT_TRUE(Enabled(CMD_PREFERENCES));
    EXPECT_TRUE(Enabled(CMD_NEW));
    EXPECT_TRUE(Enabled(CMD_OPEN));
    EXPECT_TRUE(Checked(CMD_ALLOW_FRAME_SKIPPING));

    fLayer->SetDocument(fDoc);
    fLayer->UpdateMenus();
    EXPECT_TRUE(Enabled(CMD_SAVE));
    EXPECT_FALSE(Enabled(CMD_UNDO));
    Mesh()->AddLonePoint(QV_Vector2 { 0, 0 }, 0);
    Mesh()->AppendPoint(QV_Vector2 { 0.2f, 0.1f }, 0);
    Mesh()->SelectNone();
    Mesh()->GetPoint(0)->fSelected = true;
    fLayer->UpdateMenus();
    EXPECT_FALSE(Enabled(CMD_COPY)) << "one selected point is not enough to copy";
    EXPECT_TRUE(Enabled(CMD_SELECT_CONNECTED));
    EXPECT_FALSE(Enabled(CMD_RESET_POINTS)) << "frame 0 has nothing to reset to";
    Mesh()->GetPoint(1)->fSelected = true;
    fDoc->SetCurFrame(4);
    fLayer->UpdateMenus();
    EXPECT_TRUE(Enabled(CMD_CUT));
    EXPECT_TRUE(Enabled(CMD_COPY));
    EXPECT_TRUE(Enabled(CMD_RESET_POINTS));
    EXPECT_TRUE(Enabled(CMD_RESET_ALL_CHANNELS));
    EXPECT_FALSE(Enabled(CMD_BLEND_MORPHS)) << "no action to blend";
    EXPECT_FALSE(Enabled(CMD_RESTART_AUDIO_TRACK)) << "a vector layer has no sound";

    gToggles.gridShown = true;
    gToggles.gridSnapping = false;
    gToggles.muteAudio = true;
    fLayer->UpdateMenus();
    EXPECT_TRUE(Checked(CMD_MUTE_AUDIO));
    EXPECT_TRUE(Enabled(CMD_DISABLE_GRID_SNAPPING));
    EXPECT_TRUE(Checked(CMD_DISABLE_GRID_SNAPPING)) << "checked while snapping is off";
    EXPECT_TRUE(Checked(CMD_SHOW_GRID));
    EXPECT_TRUE(Enabled(CMD_SNAP_POINTS_TO_GRID)) << "the grid shows and points are selected";
    EXPECT_TRUE(Enabled(CMD_RESET_LINE_WIDTH));
    EXPECT_TRUE(Enabled(CMD_RANDOM_LINE_WIDTH));
    EXPECT_FALSE(Enabled(CMD_SHOW_TRACING_IMAGE)) << "no tracing image was chosen";
    EXPECT_FALSE(Checked(CMD_LUA_CONSOLE));
    gToggles.gridShown = false;
    fLayer->UpdateMenus();
    EXPECT_FALSE(Enabled(CMD_SNAP_POINTS_TO_GRID));
    EXPECT_FALSE(Enabled(CMD_DISABLE_GRID_SNAPPING));
}

// The Bone menu and the point items follow the current layer, its parent and its bones; an
// item enabled for one layer does not stay enabled for the next, where it would do nothing.
TEST_F(KeysAndPlayback, BoneAndPointItemsFollowTheLayerAndItsParent)
{
    auto* rig = new BoneLayer;
    fDoc->AddLayer(rig);
    auto* limb = new MeshLayer;
    rig->AddLayer(limb);
    fDoc->SetSelLayer(limb);
    limb->Mesh()->AddLonePoint(QV_Vector2 { 0, 0 }, 0);
    limb->Mesh()->AppendPoint(QV_Vector2 { 0.2f, 0.1f }, 0);
    limb->Mesh()->SelectNone();
    fLayer->UpdateMenus();
    EXPECT_TRUE(Enabled(CMD_RELEASE_LAYER)) << "the layer sits in a bone layer";
    EXPECT_FALSE(Enabled(CMD_RELEASE_POINTS)) << "no point is selected";
    limb->Mesh()->SelectAll();
    fDoc->SetCurFrame(3);
    fLayer->UpdateMenus();
    EXPECT_TRUE(Enabled(CMD_RELEASE_POINTS));
    EXPECT_TRUE(Enabled(CMD_FLEXI_BIND_POINTS));
    EXPECT_TRUE(Enabled(CMD_RESET_POINTS));
    EXPECT_TRUE(Enabled(CMD_HIDE_CONTROLLED_BONES)) << "away from frame 0";

    fDoc->SetSelLayer(rig);
    fLayer->UpdateMenus();
    for (int32_t id : { CMD_RELEASE_LAYER, CMD_RELEASE_POINTS, CMD_RESET_POINTS, CMD_RESET_ALL_POINTS,
             CMD_PEAK, CMD_RESET_BONE, CMD_RESET_ALL_BONES, CMD_SELECT_ALL }) {
        EXPECT_FALSE(Enabled(id)) << id << " on a top-level bone layer without bones";
    }
    rig->Skeleton()->AddBone(0);
    rig->Skeleton()->AddBone(0);
    rig->Skeleton()->SelectNone();
    fLayer->UpdateMenus();
    EXPECT_TRUE(Enabled(CMD_RESET_ALL_BONES));
    EXPECT_TRUE(Enabled(CMD_SELECT_ALL));
    EXPECT_FALSE(Enabled(CMD_RESET_BONE));
    EXPECT_FALSE(Enabled(CMD_SELECT_CONNECTED));
    rig->Skeleton()->GetBone(0)->fSelected = true;
    fDoc->SetCurFrame(0);
    fLayer->UpdateMenus();
    EXPECT_TRUE(Enabled(CMD_RESET_BONE));
    EXPECT_TRUE(Enabled(CMD_SELECT_CONNECTED));
    EXPECT_FALSE(Enabled(CMD_HIDE_CONTROLLED_BONES)) << "frame 0";
}

TEST_F(KeysAndPlayback, ToolLettersIgnoreCaseButNotCtrlOrAlt)
{
    Key('a');
    EXPECT_EQ(fLayer->fCurrentTool, fScripts->Tool(ScriptedApp::kPlainA));
    Key('S', MODIFIER_SHIFT);
    EXPECT_EQ(fLayer->fCurrentTool, fScripts->Tool(ScriptedApp::kRecord));
    for (int32_t modifiers : { MODIFIER_CTRL, MODIFIER_ALT }) {
        Key('b', modifiers);
        EXPECT_EQ(fLayer->fCurrentTool, fScripts->Tool(ScriptedApp::kRecord)) << modifiers;
    }
    // A tool that is switched off is passed over.
    fScripts->Lua("SwitchableOff = true");
    Key('w');
    EXPECT_EQ(fLayer->fCurrentTool, fScripts->Tool(ScriptedApp::kRecord));
    // The letter goes on to the tool that is now current.
    ClearToolLog();
    Key('s');
    EXPECT_TRUE(ToolGotKey('s'));
}

TEST_F(KeysAndPlayback, ASpaceTapPlaysAndAHeldSpacePans)
{
    UseRecordTool();
    fDoc->SetCurFrame(3);
    fLayer->KeyDown(' ', 0);
    EXPECT_TRUE(fLayer->fSpaceHeld);
    gFakeTicks += 400;
    fLayer->KeyUp(' ', 0);
    EXPECT_TRUE(fLayer->fPlaying);
    EXPECT_FALSE(fLayer->fSpaceHeld);
    EXPECT_FALSE(ToolGotKey(32));

    // A space key down while playing only stops; its release starts nothing.
    Space(100);
    EXPECT_FALSE(fLayer->fPlaying);
    EXPECT_FALSE(ToolGotKey(32));

    // Any other key stops as well, and still reaches the tool.
    Send(CMD_PLAY);
    ASSERT_TRUE(fLayer->fPlaying);
    Key('x');
    EXPECT_FALSE(fLayer->fPlaying);
    EXPECT_TRUE(ToolGotKey('x'));

    // Held 1.5 s: the canvas pans meanwhile and the tool gets the space key on release.
    ClearToolLog();
    fLayer->KeyDown(' ', 0);
    gFakeTicks += 750;
    fLayer->KeyDown(' ', 0); // the key repeats
    gFakeTicks += 750;
    EXPECT_TRUE(fLayer->fSpaceHeld);
    fLayer->KeyUp(' ', 0);
    EXPECT_FALSE(fLayer->fPlaying);
    EXPECT_TRUE(ToolGotKey(32));
    EXPECT_FALSE(fLayer->fSpaceHeld);

    // A press on the canvas while the key is down ends the measurement: no tap, no key.
    ClearToolLog();
    fLayer->KeyDown(' ', 0);
    fLayer->MouseDown(500, 300, 1, 0, nullptr);
    fLayer->MouseUp(500, 300, 1, 0, nullptr);
    fLayer->KeyUp(' ', 0);
    EXPECT_FALSE(fLayer->fPlaying);
    EXPECT_FALSE(ToolGotKey(32));
    EXPECT_FALSE(fLayer->fSpaceHeld);
}

TEST_F(KeysAndPlayback, PointToolsTakeTheSpaceTapAtFrameZero)
{
    UseRecordTool("QV_AddPoint");
    Space(200);
    EXPECT_FALSE(fLayer->fPlaying);
    EXPECT_TRUE(ToolGotKey(32));

    // Away from frame 0 the tap plays whatever the tool.
    ClearToolLog();
    fDoc->SetCurFrame(2);
    Space(200);
    EXPECT_TRUE(fLayer->fPlaying);
    Send(CMD_STOP);

    // Any other tool at frame 0 plays.
    fDoc->SetCurFrame(0);
    UseRecordTool("RecordTool");
    Space(200);
    EXPECT_TRUE(fLayer->fPlaying);
}

TEST_F(KeysAndPlayback, DeleteAwayFromFrameZeroReachesOnlyTheTrackingTool)
{
    gPrefs.disableDrawingToolsNonZero = true;
    UseRecordTool();
    fDoc->SetCurFrame(5);
    Key(KEY_DELETE);
    Key(KEY_BACKSPACE);
    EXPECT_EQ(ToolLog().find("OnKeyDown"), std::string::npos) << ToolLog();
    // Refused, and said so: Edit > Clear is the same key.
    const char* refused = "Nothing deleted: drawing tools work only on frame 0 (Preferences: Enable "
                                "drawing tools only on frame 0)";
    EXPECT_EQ(fLayer->fStatusBar->fLeftText, refused);
    fLayer->fStatusBar->SetLeftText("");
    QV_Message clear(CMD_CLEAR);
    fLayer->HandleMessage(&clear);
    EXPECT_EQ(fLayer->fStatusBar->fLeftText, refused);
    EXPECT_EQ(ToolLog().find("OnKeyDown"), std::string::npos) << ToolLog();
    fDoc->SetCurFrame(0);
    Key(KEY_DELETE);
    EXPECT_TRUE(ToolGotKey(KEY_DELETE));

    UseRecordTool("QV_VideoTracking");
    fDoc->SetCurFrame(5);
    Key(KEY_DELETE);
    EXPECT_TRUE(ToolGotKey(KEY_DELETE));

    gPrefs.disableDrawingToolsNonZero = false;
    UseRecordTool();
    Key(KEY_BACKSPACE);
    EXPECT_TRUE(ToolGotKey(KEY_BACKSPACE));
}

TEST_F(KeysAndPlayback, ATextFieldKeepsItsKeysUntilReturnOrEscape)
{
    for (int32_t leave : { KEY_RETURN, KEY_ESCAPE }) {
        fLayer->fCurrentTool = nullptr;
        fLayer->SetFocus(fLayer->fFrameField);
        ASSERT_EQ(fLayer->fFocusWidget, fLayer->fFrameField);
        fLayer->fFrameField->SetValue("");
        Key('a');
        EXPECT_STREQ(fLayer->fFrameField->Value(), "a");
        EXPECT_EQ(fLayer->fCurrentTool, nullptr) << "a letter typed in a field selects no tool";
        Key(leave);
        EXPECT_EQ(fLayer->fFocusWidget, fLayer->fCanvasViews[0]) << leave;
    }
}

TEST_F(KeysAndPlayback, NavigationKeys)
{
    Key(KEY_RIGHT);
    EXPECT_EQ(fDoc->CurFrame(), 1);
    Key(KEY_RIGHT, MODIFIER_SHIFT);
    EXPECT_EQ(fDoc->CurFrame(), fDoc->EndFrame());
    Key(KEY_LEFT);
    EXPECT_EQ(fDoc->CurFrame(), fDoc->EndFrame() - 1);
    Key(KEY_LEFT, MODIFIER_CTRL);
    EXPECT_EQ(fDoc->CurFrame(), fDoc->EndFrame() - 1);
    Key(KEY_LEFT, MODIFIER_SHIFT);
    EXPECT_EQ(fDoc->CurFrame(), 0);

    // Return selects nothing, Tab the connected points; F5 asks for the preview.
    Mesh()->AddLonePoint(QV_Vector2 { 0, 0 }, 0);
    Mesh()->AppendPoint(QV_Vector2 { 0.2f, 0.1f }, 0);
    Mesh()->SelectNone();
    Mesh()->GetPoint(0)->fSelected = true;
    Key(KEY_TAB);
    EXPECT_TRUE(Mesh()->GetPoint(1)->fSelected);
    Key(KEY_RETURN);
    EXPECT_FALSE(Mesh()->GetPoint(0)->fSelected);
    Key(KEY_F1 - 4, MODIFIER_SHIFT);
    EXPECT_TRUE(gLaterCommands.empty());
    Key(KEY_F1 - 4);
    EXPECT_EQ(gLaterCommands, std::vector<int32_t> { CMD_MOVIE_PREVIEW });
}

TEST_F(KeysAndPlayback, DroppedFiles)
{
    fLayer->answer = 0;
    fLayer->FileDropped("/pics/a.png", 10, 10, 0);
    EXPECT_EQ(fLayer->asked, 1);
    ASSERT_EQ(gCanvasCommands.size(), 1u);
    EXPECT_EQ(gCanvasCommands[0], "3126 /pics/a.png");
    fLayer->answer = 1;
    fLayer->FileDropped("/pics/a.png", 10, 10, 0);
    fLayer->answer = 2;
    fLayer->FileDropped("/pics/a.png", 10, 10, 0);
    fLayer->FileDropped("/clips/b.mp4", 10, 10, 0);
    fLayer->FileDropped("/models/c.OBJ", 10, 10, 0);
    fLayer->FileDropped("/docs/d.celv", 10, 10, 0);
    EXPECT_EQ(fLayer->paths,
        (std::vector<std::string> { "3122 /pics/a.png", "3123 /clips/b.mp4", "3128 /models/c.OBJ",
            "3111 /docs/d.celv" }));

    // Without a document nothing is asked: the main window opens whatever it is.
    fLayer->ClearDocument();
    fLayer->paths.clear();
    fLayer->asked = 0;
    fLayer->FileDropped("/pics/a.png", 10, 10, 0);
    fLayer->FileDropped("/models/c.obj", 10, 10, 0);
    EXPECT_EQ(fLayer->asked, 0);
    EXPECT_EQ(fLayer->paths, (std::vector<std::string> { "3111 /pics/a.png", "3111 /models/c.obj" }));
}

TEST_F(KeysAndPlayback, FrameFieldsClampWhatIsTyped)
{
    struct Case {
        const char* text;
        int32_t frame;
    } cases[] = { { "4999", 4999 }, { "2000000", 2000000 }, { "100000000", 100000000 }, { "100000001", 100000000 },
        { "-4", 0 }, { "17", 17 }, { "junk", 0 } };
    for (const Case& c : cases) {
        fLayer->fFrameField->SetValue(c.text);
        Send(CMD_FRAME_FIELD);
        EXPECT_EQ(fDoc->CurFrame(), c.frame) << c.text;
        EXPECT_STREQ(fLayer->fFrameField->Value(), std::to_string(c.frame).c_str());
    }
    fDoc->SetStartFrame(1);
    fLayer->fEndField->SetValue("0");
    Send(CMD_END_FRAME_FIELD);
    EXPECT_EQ(fDoc->EndFrame(), 1);
    // The end field reaches as far as a document's play range does: an end a document holds
    // is taken again as it is, one beyond is taken at the range's end and said.
    const struct {
        const char* text;
        int32_t end;
        bool said;
    } ends[] = { { "9000", 9000, false }, { "2000000", 2000000, false }, { "100000000", 100000000, false },
        { "100000001", 100000000, true }, { "5000000000", 100000000, true } };
    for (const auto& e : ends) {
        fLayer->fStatusBar->SetLeftText("");
        fLayer->fEndField->SetValue(e.text);
        Send(CMD_END_FRAME_FIELD);
        EXPECT_EQ(fDoc->EndFrame(), e.end) << e.text;
        const std::string said = fLayer->fStatusBar->fLeftText.CString();
        EXPECT_EQ(said.find("out of reach (1 to 100000000)") != std::string::npos, e.said) << e.text << ": " << said;
    }

    gPrefs.smpte = true;
    fDoc->SetFps(24);
    fLayer->fFrameField->SetValue("00:00:01:00");
    Send(CMD_FRAME_FIELD);
    EXPECT_EQ(fDoc->CurFrame(), 24);
    EXPECT_STREQ(fLayer->fFrameField->Value(), "00:00:01:00");

    // A range that starts before 0 is reached there too, by numbers and by timecodes (which give
    // -1 for text they cannot read); before its start the start is taken, and said.
    fDoc->SetStartFrame(-10);
    const struct {
        bool smpte;
        const char* text;
        int32_t frame;
        bool said;
    } early[] = { { false, "-5", -5, false }, { false, "-10", -10, false }, { false, "-11", -10, true },
        { false, "-5000000000", -10, true }, { false, "junk", 0, false }, { false, "40", 40, false },
        { true, "-1", -1, false }, { true, "junk", 0, false }, { true, "-12", -10, true },
        { true, "-00:00:00:05", -5, false }, { true, "-00:00:01:00", -10, true } };
    for (const auto& e : early) {
        gPrefs.smpte = e.smpte;
        fLayer->fStatusBar->SetLeftText("");
        fLayer->fFrameField->SetValue(e.text);
        Send(CMD_FRAME_FIELD);
        EXPECT_EQ(fDoc->CurFrame(), e.frame) << e.text;
        const std::string said = fLayer->fStatusBar->fLeftText.CString();
        EXPECT_EQ(said.find("out of reach (-10 to 100000000)") != std::string::npos, e.said) << e.text << ": " << said;
    }

    // A frame before 0 shows as its timecode with the sign before the whole, which the field
    // takes back as the same frame.
    gPrefs.smpte = true;
    fDoc->SetCurFrame(-7);
    Send(MSG_FRAME_CHANGED);
    EXPECT_STREQ(fLayer->fFrameField->Value(), "-00:00:00:07");
    Send(CMD_FRAME_FIELD);
    EXPECT_EQ(fDoc->CurFrame(), -7);
    EXPECT_STREQ(fLayer->fFrameField->Value(), "-00:00:00:07");
}

TEST_F(KeysAndPlayback, SteppingAnnouncesLeavingAndEnteringFrameZero)
{
    Send(CMD_STEP_FORWARD);
    EXPECT_EQ(fDoc->CurFrame(), 1);
    EXPECT_TRUE(fLayer->Passed(1006));
    fDoc->SetCurFrame(5);
    fLayer->passed.clear();
    Send(CMD_STEP_FORWARD);
    EXPECT_EQ(fDoc->CurFrame(), 6);
    EXPECT_FALSE(fLayer->Passed(1006));
    fDoc->SetCurFrame(1);
    Send(CMD_STEP_BACK);
    EXPECT_EQ(fDoc->CurFrame(), 0);
    EXPECT_TRUE(fLayer->Passed(1006));
    Send(CMD_STEP_BACK);
    EXPECT_EQ(fDoc->CurFrame(), 0);
    EXPECT_EQ(fLayer->fStatusBar->fRightText, "Frame: 0");
}

// A range from -10 to 100: every way back stops at -10, not at 0, and frame 0 is announced
// whether it is entered or left from below; the buttons that would go back are off only at -10.
TEST_F(KeysAndPlayback, SteppingReachesARangeThatStartsBeforeZero)
{
    fDoc->SetStartFrame(-10);
    fDoc->SetEndFrame(100);
    const struct {
        int32_t from;
        int32_t command;
        int32_t to;
        bool announced;
    } steps[] = {
        { 50, CMD_REWIND, -10, true },
        { -3, CMD_STEP_BACK, -4, false },
        { 0, CMD_STEP_BACK, -1, true },
        { -9, CMD_STEP_BACK, -10, false },
        { -10, CMD_STEP_BACK, -10, false },
        { -1, CMD_STEP_FORWARD, 0, true },
        { -5, CMD_STEP_FORWARD, -4, false },
        { -10, CMD_JUMP_TO_END, 100, true },
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.from) + " by " + std::to_string(s.command));
        fDoc->SetCurFrame(s.from);
        fLayer->passed.clear();
        Send(s.command);
        EXPECT_EQ(fDoc->CurFrame(), s.to);
        EXPECT_EQ(fLayer->Passed(MSG_DOCUMENT_CHANGED), s.announced);
        EXPECT_EQ(std::string(fLayer->fStatusBar->fRightText.CString()), "Frame: " + std::to_string(s.to));
    }

    // The buttons that go back come on again with the step that leaves the start.
    fDoc->SetCurFrame(-10);
    Send(MSG_UPDATE_CONTROLS);
    Send(CMD_STEP_FORWARD);
    EXPECT_TRUE(fLayer->fPlaybackButton[2]->IsEnabled()) << "Step Back stays off at -9";
    Send(CMD_STEP_BACK);
    EXPECT_FALSE(fLayer->fPlaybackButton[2]->IsEnabled()) << "Step Back stays on at -10";

    // Rewind, Step Back and Previous Keyframe go back from any frame after the start.
    for (int32_t frame : { -10, -9, 0, 1 }) {
        fDoc->SetCurFrame(frame);
        Send(MSG_UPDATE_CONTROLS);
        for (int32_t button : { 0, 1, 2 })
            EXPECT_EQ(fLayer->fPlaybackButton[button]->IsEnabled(), frame > -10) << frame << " button " << button;
    }

    // Playing wraps to the start, and passing frame 0 announces it on the way in and out.
    fDoc->SetCurFrame(100);
    Send(CMD_PLAY);
    Send(MSG_PLAY_TICK);
    EXPECT_EQ(fDoc->CurFrame(), -10);
    for (int32_t frame : { -1, 0 }) {
        fDoc->SetCurFrame(frame);
        fLayer->passed.clear();
        Send(MSG_PLAY_TICK);
        EXPECT_EQ(fDoc->CurFrame(), frame + 1);
        EXPECT_TRUE(fLayer->Passed(MSG_DOCUMENT_CHANGED)) << frame;
    }
    Send(CMD_STOP);

    // A document whose range starts after 0 still goes back as far as frame 0, and no further.
    fDoc->SetStartFrame(1);
    fDoc->SetCurFrame(40);
    Send(CMD_REWIND);
    EXPECT_EQ(fDoc->CurFrame(), 0);
    Send(CMD_STEP_BACK);
    EXPECT_EQ(fDoc->CurFrame(), 0);
}

TEST_F(KeysAndPlayback, TicksKeepTimeAndSkipLateFrames)
{
    gToggles.allowFrameSkipping = true;
    fDoc->SetFps(12);
    fDoc->SetEndFrame(100);
    fDoc->SetCurFrame(1);
    Send(CMD_PLAY);
    ASSERT_TRUE(fLayer->fPlaying);
    EXPECT_FLOAT_EQ(fLayer->fPlayPeriod, 0.5f / 12);

    // On time: the tick sleeps out the rest of its frame.
    gFakeTicks += 10;
    Send(MSG_PLAY_TICK);
    EXPECT_EQ(fDoc->CurFrame(), 2);
    ASSERT_EQ(gSleeps.size(), 1u);
    EXPECT_EQ(gSleeps[0], 83u);

    // A redraw that takes 250 ms: 250 - 83 ms late skips round(0.167 x 12) = 2 frames next.
    gSleeps.clear();
    fLayer->redrawMs = 250;
    Send(MSG_PLAY_TICK);
    EXPECT_EQ(fDoc->CurFrame(), 3);
    EXPECT_TRUE(gSleeps.empty());
    EXPECT_EQ(fLayer->fFramesToSkip, 2);
    Send(MSG_PLAY_TICK);
    EXPECT_EQ(fDoc->CurFrame(), 6);
    // The status gives the pictures shown, 2 in 0.343 s, not the 12 fps the frames keep.
    EXPECT_EQ(fLayer->fStatusBar->fRightText, "6 fps");
    // The clock, not each tick alone, decides the skip: time lost between ticks is caught up.
    gFakeTicks += 500;
    Send(MSG_PLAY_TICK);
    EXPECT_EQ(fLayer->fFramesToSkip, int(std::lround(fLayer->fPlayClock.Elapsed() * 12)) - fLayer->fFramesPlayed);
    EXPECT_GT(fLayer->fFramesToSkip, 2);

    // Without frame skipping every frame is shown.
    gToggles.allowFrameSkipping = false;
    const int32_t before = fDoc->CurFrame();
    Send(MSG_PLAY_TICK);
    EXPECT_EQ(fDoc->CurFrame(), before + 1);
    Send(CMD_STOP);
    EXPECT_FALSE(fLayer->fPlaying);

    // At 10 fps the timer runs at the whole frame period and a tick never sleeps.
    gSleeps.clear();
    fLayer->redrawMs = 0;
    fDoc->SetFps(10);
    Send(CMD_PLAY);
    EXPECT_FLOAT_EQ(fLayer->fPlayPeriod, 0.1f);
    Send(MSG_PLAY_TICK);
    EXPECT_TRUE(gSleeps.empty());
}

TEST_F(KeysAndPlayback, APlayRangeWrapsAndRestartsTheRate)
{
    fDoc->SetFps(24);
    fDoc->SetEndFrame(100);
    PlayRangeStart = 20;
    PlayRangeEnd = 40;
    fDoc->SetCurFrame(5);
    Send(CMD_PLAY);
    Send(MSG_PLAY_TICK);
    EXPECT_EQ(fDoc->CurFrame(), 20) << "a frame before the range starts it";
    fDoc->SetCurFrame(40);
    fLayer->fFramesPlayed = 30;
    fLayer->fMeasuredRate = 3;
    Send(MSG_PLAY_TICK);
    EXPECT_EQ(fDoc->CurFrame(), 20);
    EXPECT_EQ(fLayer->fFramesPlayed, 1);
    EXPECT_FLOAT_EQ(fLayer->fMeasuredRate, 24) << "measured again from the wrap";
}

TEST_F(KeysAndPlayback, AnAudioLedTickTakesItsFrameFromTheMixer)
{
    gToggles.allowFrameSkipping = true;
    fDoc->SetFps(24);
    fDoc->SetEndFrame(100);
    fLayer->fMixer = new QV_SoundMixer();
    fDoc->SetCurFrame(2);
    Send(CMD_PLAY);
    // Without audio layers the start leaves no track: one of no sound stands for a sound.
    fLayer->fMixer->AddTrack(nullptr, 0, nullptr);
    fLayer->fMixer->fPlaying = true;
    // 1.5 s into the sound: frame round(36 + 0.5 / 24) = 36.
    fLayer->fMixer->fPosition = fLayer->fMixer->SampleIndex(1.5f);
    fLayer->fMeasuredRate = 24;
    Send(MSG_PLAY_TICK);
    EXPECT_EQ(fDoc->CurFrame(), 36);

    // A range that starts before 0 plays its frames there by the clock: the sound, which begins
    // at frame 1, waits at its start rather than leading past them.
    Send(CMD_STOP);
    fDoc->SetStartFrame(-10);
    fDoc->SetCurFrame(-10);
    Send(CMD_PLAY);
    fLayer->fMixer->AddTrack(nullptr, 0, nullptr);
    fLayer->fMixer->fPlaying = true;
    fLayer->fMeasuredRate = 24;
    Send(MSG_PLAY_TICK);
    EXPECT_EQ(fDoc->CurFrame(), -9);
    // However far the sound ran on meanwhile, it starts again with frame 1.
    fDoc->SetCurFrame(-3);
    fLayer->fFramesPlayed = 30;
    fLayer->fMixer->fPosition = fLayer->fMixer->SampleIndex(1.5f);
    Send(MSG_PLAY_TICK);
    EXPECT_EQ(fDoc->CurFrame(), -2);
    EXPECT_FLOAT_EQ(fLayer->fMixer->CurrentTime(), 0.0f);
    fDoc->SetStartFrame(1);

    // Stopping silences the mixer; undo empties its tracks, Mute reaches it.
    Send(CMD_STOP);
    EXPECT_FALSE(fLayer->fMixer->fPlaying);
    Send(CMD_MUTE_AUDIO);
    EXPECT_TRUE(fLayer->fMixer->fMuted);
    Send(CMD_MUTE_AUDIO);
    EXPECT_FALSE(fLayer->fMixer->fMuted);
    fDoc->PrepUndo(fDoc->GetSelectedLayer());
    Send(CMD_UNDO);
    EXPECT_EQ(fLayer->fMixer->fTrackCount, 0);
}

} // namespace
