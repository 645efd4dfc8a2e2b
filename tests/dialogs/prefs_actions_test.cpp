// The preferences dialog and the Actions window, driven as their buttons and rows would drive
// them, without a window.
#include <gtest/gtest.h>

#include <vector>

#include "action_wnd.h"
#include "app_prefs.h"
#include "grouplayer.h"
#include "dialog_ids.h"
#include "interface_colors.h"
#include "layer_script_trust.h"
#include "meshlayer.h"
#include "prefs_dlog.h"
#include "qv_button.h"
#include "qv_check_box.h"
#include "qv_color_swatch.h"
#include "qv_menu.h"
#include "qv_message.h"
#include "qv_popup_menu.h"
#include "qv_tab_view.h"
#include "qv_text_control.h"
#include "qv_wnd_kind.h"
#include "resource_images.h"
#include "vorndoc.h"
#include "window_test_support.h"

namespace {

// Copies both global structures and writes them back at the end of the test. Declared before the
// dialog, it is destroyed after it, so nothing the dialog does on its way out survives. Interface
// colours such as Text are separate globals and are not covered.
struct PrefsGuard {
    PrefsGuard()
        : prefs(gPrefs)
        , toggles(gToggles)
    {
    }
    ~PrefsGuard()
    {
        gPrefs = prefs;
        gToggles = toggles;
    }
    ShellPrefs prefs;
    EditorToggles toggles;
};

// Calls the handler directly instead of queueing, so the effects are there as soon as this
// returns.
void Send(QV_Handler& handler, int32_t what)
{
    QV_Message message(what);
    handler.HandleMessage(&message);
}

TEST(PrefsDlog, CancelGivesTheColoursBackOkKeepsThem)
{
    PrefsGuard guard;
    const rgb_color before = gPrefs.colBack;
    const rgb_color changed { 10, 200, 30, 255 };
    // Cancel has to come first: the OK pass leaves the changed colour in the preferences, and a
    // dialog opened after it would go back to that one instead of the colour in before.
    for (const int32_t end : { MSG_CANCEL, MSG_OK }) {
        PrefsDlog dialog(nullptr);
        dialog.ExchangeData(false);
        ASSERT_EQ(dialog.fColors[0].variable, &gPrefs.colBack);
        dialog.fColors[0].swatch->SetValue(changed);
        // This message makes the dialog copy its swatches into the variables they stand for;
        // setting a swatch alone is not relied on to do so.
        Send(dialog, 4250);
        // The canvas reads the variable: the change shows while the dialog is open.
        EXPECT_EQ(gPrefs.colBack.g, 200);
        // Only OK stores the widgets. On Cancel, DialogClosed has to undo what the message above
        // already wrote.
        if (end == MSG_OK)
            dialog.ExchangeData(true);
        dialog.DialogClosed(end);
        const rgb_color expected = end == MSG_CANCEL ? before : changed;
        EXPECT_EQ(gPrefs.colBack.r, expected.r) << end;
        EXPECT_EQ(gPrefs.colBack.g, expected.g) << end;
        EXPECT_EQ(gPrefs.colBack.b, expected.b) << end;
    }
    // Interface colours come back on Cancel too.
    const rgb_color text = Text;
    PrefsDlog dialog(nullptr);
    dialog.ExchangeData(false);
    // The row is found by the address of its variable, so the test does not depend on where Text
    // stands in the list.
    for (int32_t i = 0; i < dialog.fColorCount; i++) {
        if (dialog.fColors[i].variable == &Text)
            dialog.fColors[i].swatch->SetValue(rgb_color { 1, 2, 3, 255 });
    }
    Send(dialog, 4250);
    EXPECT_EQ(Text.b, 3);
    dialog.DialogClosed(MSG_CANCEL);
    EXPECT_EQ(Text.b, text.b);
}

TEST(PrefsDlog, InterpolationPopupStoresTheTableValue)
{
    PrefsGuard guard;
    // The first two fields are the stored preference and the menu message it checks; the last two
    // are the message then chosen, 0 for none, and the preference that results. Messages and
    // values do not run in step: 4207 lies 6 past 4201 but stores 8.
    struct Case {
        int32_t stored;
        int32_t shown;
        int32_t chosen;
        int32_t result;
    };
    // Ease Out stores 8; a stored value the table lacks shows Smooth; nothing chosen stores 1.
    const Case cases[] = { { 0, 4202, 4207, 8 }, { 6, 4201, 4203, 3 }, { 2, 4204, 0, 1 } };
    for (const Case& c : cases) {
        gPrefs.defaultInterp = c.stored;
        PrefsDlog dialog(nullptr);
        dialog.ExchangeData(false);
        QV_Menu* menu = dialog.fInterpPopup->Menu();
        EXPECT_EQ(menu->FirstCheckedMsg(), c.shown) << c.stored;
        // Clears the entry checked on loading, so that the dialog stores either the chosen entry
        // or, in the last case, the fallback for no choice.
        menu->UncheckAll();
        if (c.chosen)
            menu->SetChecked(c.chosen, true);
        dialog.ExchangeData(true);
        EXPECT_EQ(gPrefs.defaultInterp, c.result) << c.stored;
    }
}

// The layer scripts popup shows the preference and hands the chosen one to the layers' trust.
TEST(PrefsDlog, LayerScriptsPopupSetsThePolicy)
{
    PrefsGuard guard;
    struct Case {
        int32_t stored;
        int32_t shown;
        int32_t chosen;
        LayerScriptPolicy result;
    };
    // The stored numbers are 0 for ask, 1 for always and 2 for never. Each row chooses a policy
    // other than the stored one, so a dialog that wrote nothing would fail.
    const Case cases[] = {
        { 0, kPrefsScriptsAsk, kPrefsScriptsNever, LayerScriptPolicy::kNever },
        { 2, kPrefsScriptsNever, kPrefsScriptsAlways, LayerScriptPolicy::kAlways },
        { 1, kPrefsScriptsAlways, kPrefsScriptsAsk, LayerScriptPolicy::kAsk },
    };
    for (const Case& c : cases) {
        gPrefs.layerScripts = c.stored;
        PrefsDlog dialog(nullptr);
        dialog.ExchangeData(false);
        QV_Menu* menu = dialog.fScriptsPopup->Menu();
        EXPECT_EQ(menu->FirstCheckedMsg(), c.shown) << c.stored;
        menu->UncheckAll();
        menu->SetChecked(c.chosen, true);
        dialog.ExchangeData(true);
        EXPECT_EQ(gPrefs.layerScripts, int32_t(c.result));
        // The same exchange has to reach both places, the preference and the trust object the
        // layers share.
        EXPECT_EQ(SharedLayerScriptTrust().Policy(), c.result);
    }
    // The shared trust is not part of what PrefsGuard restores, so it is set back by hand.
    SharedLayerScriptTrust().SetPolicy(LayerScriptPolicy::kAsk);
}

TEST(PrefsDlog, ChecksFollowTheirPreferencesAndResetReloadsThem)
{
    PrefsGuard guard;
    gPrefs.topStatusBar = false;
    gPrefs.smpte = true;
    PrefsDlog dialog(nullptr);
    dialog.ExchangeData(false);
    EXPECT_FALSE(dialog.fChecks[6]->Value());
    EXPECT_TRUE(dialog.fChecks[9]->Value());
    // These two changes stay in the widgets, since nothing is exchanged before the Reset. That is
    // why the Reset can drop them and show the stored values again.
    dialog.fChecks[6]->SetValue(true);
    dialog.fChecks[9]->SetValue(false);
    gPrefs.colObj = rgb_color { 1, 1, 1, 255 };
    // The editor colours' Reset reloads every widget from what is stored.
    Send(dialog, 4230);
    EXPECT_FALSE(dialog.fChecks[6]->Value());
    EXPECT_TRUE(dialog.fChecks[9]->Value());
    // The colour was set to 1, 1, 1 above, so a green of 102 shows that Reset put the default
    // back, while smpte, which is no colour, keeps its value.
    EXPECT_EQ(gPrefs.colObj.g, 102);
    EXPECT_TRUE(gPrefs.smpte);
    dialog.fChecks[6]->SetValue(true);
    dialog.ExchangeData(true);
    EXPECT_TRUE(gPrefs.topStatusBar);

    Text = rgb_color { 9, 9, 9, 255 };
    // The Reset of the interface colours, which writes to the variables at once without an
    // exchange.
    Send(dialog, 4251);
    EXPECT_EQ(Text.r, 0);
    EXPECT_EQ(WindowBackground.b, 149);
}

TEST(PrefsDlog, VideoUploadsTabEditsTheAccount)
{
    PrefsGuard guard;
    PrefsDlog dialog(nullptr);
    // An assertion that ends the test, because the loop below reads four labels by index.
    ASSERT_EQ(dialog.fTabs->fTabCount, 4);
    const char* labels[] = { "Options", "Video Uploads", "Editor Colors", "GUI Colors" };
    for (int32_t i = 0; i < 4; i++)
        EXPECT_EQ(dialog.fTabs->fTabLabels[i], labels[i]) << i;
    EXPECT_EQ(dialog.fPassword->fFieldType, FIELD_PASSWORD);

    gPrefs.ytu = "someone@example.org";
    // The two escaped bytes are one UTF-8 character, so this checks that text beyond ASCII passes
    // through the field unchanged both ways.
    gPrefs.ytp = "p4ss w\xC3\xB6rd";
    dialog.ExchangeData(false);
    EXPECT_STREQ(dialog.fUserName->Value(), "someone@example.org");
    EXPECT_STREQ(dialog.fPassword->Value(), "p4ss w\xC3\xB6rd");
    dialog.fUserName->SetValue("other");
    // An emptied field must clear the stored value, not leave the old one standing.
    dialog.fPassword->SetValue("");
    dialog.ExchangeData(true);
    EXPECT_EQ(gPrefs.ytu, "other");
    EXPECT_TRUE(gPrefs.ytp.IsEmpty());
}

// Runs the Actions panel without a window on a document with one selected layer, Hero. The name
// dialog is replaced by a function that notes each proposed name in fNames and answers with
// fAnswer; an empty fAnswer means Cancel.
class ActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fWarning = gMissingImageWarning;
        gMissingImageWarning = [](const char*) {};
        // The two fields are static because the replacement dialog captures nothing and so cannot
        // reach the fixture's instance. They outlive a test and must be reset for each one.
        fNames.clear();
        fAnswer = "";
        gRunActionNameDlog = [](QV_Wnd*, QV_String& name) {
            fNames.push_back(name.CString());
            if (fAnswer.empty())
                return int32_t(MSG_CANCEL);
            name = fAnswer.c_str();
            return int32_t(MSG_OK);
        };
        fLayer = new MeshLayer;
        fLayer->SetName("Hero");
        fDoc.AddLayer(fLayer);
        fDoc.SetSelLayer(fLayer);
        fActions = std::make_unique<ActionLayer>(&fDoc, nullptr);
        fActions->SetDocument(&fDoc);
    }
    void TearDown() override
    {
        // The panel holds a pointer to fDoc, so it goes while the document still exists, and
        // before the warning function is put back.
        fActions.reset();
        gMissingImageWarning = fWarning;
    }
    void Command(int32_t what) { Send(*fActions, what); }
    // Picks the row with this text and then has the buttons brought up to date, as setting the
    // selection directly is not relied on to do that. If no row matches, the selection stays as it
    // was.
    void SelectRow(const char* text)
    {
        ActionList* list = fActions->fList;
        for (int32_t i = 0; i < list->CountItems(); i++) {
            if (std::string(list->GetItem(i)) == text)
                list->SetSelItem(i);
        }
        Command(kActionUpdateButtons);
    }

    static inline std::vector<std::string> fNames;
    static inline std::string fAnswer;
    void (*fWarning)(const char*) = nullptr;
    VornDoc fDoc;
    MeshLayer* fLayer = nullptr;
    std::unique_ptr<ActionLayer> fActions;
};

TEST_F(ActionsTest, NewProposesTheNextNumberAndStopsAtFive)
{
    fActions->fList->SetSelItem(0);
    fAnswer = "Action 1";
    Command(kActionNew);
    ASSERT_EQ(fNames.size(), 1u);
    EXPECT_EQ(fNames[0], "Action 1");
    // The new action is edited, from frame 1.
    EXPECT_EQ(fLayer->CurrentPose(), "Action 1");
    EXPECT_EQ(fDoc.CurFrame(), 1);
    ASSERT_EQ(fActions->fList->CountItems(), 2);
    // Row 0 is the mainline, so the first action is row 1.
    EXPECT_EQ(fActions->fList->SelItem(), 1);
    EXPECT_EQ(fActions->fList->ActiveRow(), 1);

    // From here an empty answer cancels the dialog, so the proposal can be read without adding an
    // action.
    fAnswer = "";
    Command(kActionNew);
    EXPECT_EQ(fNames.back(), "Action 2");
    fAnswer = "Walk";
    Command(kActionNew);
    fAnswer = "";
    Command(kActionNew);
    // The number is the count of actions plus one, not the first free one: with Action 1 and Walk
    // there are two, so 3 is proposed although there is no Action 2.
    EXPECT_EQ(fNames.back(), "Action 3");
    // Action 1 and Walk plus these three make five, the limit.
    for (const char* name : { "Run", "Jump", "Skip" }) {
        fAnswer = name;
        Command(kActionNew);
    }
    ASSERT_EQ(fLayer->fPoses.fCount, 5);
    EXPECT_FALSE(fActions->fNewButton->IsEnabled());
    // The disabled button is not the only barrier: a command sent anyway must end before the name
    // dialog is asked, so the count of questions stays the same.
    const size_t asked = fNames.size();
    Command(kActionNew);
    EXPECT_EQ(fNames.size(), asked);
    EXPECT_EQ(fLayer->fPoses.fCount, 5);
}

TEST_F(ActionsTest, NameDialogRefusesOnlyAnEmptyNameAndKeepsQuotes)
{
    QV_String name("Action 3");
    NewActionDlog dialog(&name, nullptr);
    dialog.ExchangeData(false);
    EXPECT_STREQ(dialog.fNameField->Value(), "Action 3");
    dialog.fNameField->SetValue("");
    EXPECT_FALSE(dialog.OnValidate());
    // Three quotes and nothing else still count as a name; only empty text is refused.
    dialog.fNameField->SetValue("\"\"\"");
    EXPECT_TRUE(dialog.OnValidate());
    dialog.fNameField->SetValue("Big \"Walk\"");
    EXPECT_TRUE(dialog.OnValidate());
    dialog.ExchangeData(true);
    EXPECT_EQ(name, "Big \"Walk\"");
}

TEST_F(ActionsTest, ButtonStatesFollowTheRowAndFrame)
{
    // With true the action is created if the layer lacks it. The call with nullptr further down
    // returns to the mainline.
    fLayer->ActivatePose("Walk", true);
    fLayer->ActivatePose("Run", true);
    fLayer->ActivatePose(nullptr, false);
    fDoc.SetCurFrame(0);
    // The actions were made behind the panel's back; this message makes it rebuild its list,
    // without which SelectRow would not find them.
    Command(1006);
    // An empty editing means the mainline. As the cases show, a reference goes only into the
    // mainline, at a frame other than 0, from an action's row. A copy needs a row other than the
    // one being edited. Delete needs an action's row and ignores the frame.
    struct Case {
        const char* editing;
        int32_t frame;
        const char* row;
        bool ref, copy, del;
    };
    const Case cases[] = {
        { "", 5, "Walk", true, true, true },
        { "", 0, "Walk", false, false, true },
        { "", 5, "--- Mainline ---", false, false, false },
        { "Walk", 5, "--- Mainline ---", false, true, false },
        { "Walk", 5, "Walk", false, false, true },
        { "Walk", 5, "Run", false, true, true },
    };
    for (const Case& c : cases) {
        fLayer->ActivatePose(*c.editing ? c.editing : nullptr, false);
        fDoc.SetCurFrame(c.frame);
        Command(1006);
        SelectRow(c.row);
        EXPECT_EQ(fActions->fInsertRefButton->IsEnabled(), c.ref) << c.editing << " " << c.row;
        EXPECT_EQ(fActions->fInsertCopyButton->IsEnabled(), c.copy) << c.editing << " " << c.row;
        EXPECT_EQ(fActions->fDeleteButton->IsEnabled(), c.del) << c.editing << " " << c.row;
        EXPECT_TRUE(fActions->fNewButton->IsEnabled());
    }
}

TEST_F(ActionsTest, MakeActiveReturnsTheTreeWhenTheParentLacksTheAction)
{
    // Hero moves into a group; the group edits "Run", which only it and Hero have, Hero alone
    // also has "Wave".
    fDoc.RemoveLayer(fLayer);
    auto* group = new GroupLayer;
    fDoc.AddLayer(group);
    group->AddLayer(fLayer);
    fDoc.SetSelLayer(fLayer);
    fLayer->ActivatePose("Wave", true);
    fLayer->ActivatePose(nullptr, false);
    // Activating on the group reaches its children too, so Hero gets and edits "Run" as well; the
    // assertion below makes sure of that starting point.
    group->ActivatePose("Run", true);
    ASSERT_EQ(fLayer->CurrentPose(), "Run");
    Command(1006);
    SelectRow("Wave");
    Command(kActionMakeActive);
    EXPECT_EQ(group->CurrentPose(), "");
    EXPECT_EQ(fLayer->CurrentPose(), "Wave");
    // Making an action active goes to frame 1, whereas the mainline, at the end of this test, goes
    // to frame 0.
    EXPECT_EQ(fDoc.CurFrame(), 1);

    // The group has "Run": the climb reaches it and the whole tree edits it.
    SelectRow("Run");
    Command(kActionMakeActive);
    EXPECT_EQ(group->CurrentPose(), "Run");
    EXPECT_EQ(fLayer->CurrentPose(), "Run");

    SelectRow("--- Mainline ---");
    Command(kActionMakeActive);
    EXPECT_EQ(group->CurrentPose(), "");
    EXPECT_EQ(fLayer->CurrentPose(), "");
    EXPECT_EQ(fDoc.CurFrame(), 0);
}

TEST_F(ActionsTest, DoubleClickMakesTheRowActiveRenameAndDelete)
{
    fLayer->ActivatePose("Walk", true);
    fLayer->ActivatePose(nullptr, false);
    Command(1006);
    ActionList* list = fActions->fList;
    list->ResizeTo(128, 200);
    // The middle of row 1, below a top margin of 4. With rows 20 high this would be 4 + 20 + 10 =
    // 34, inside the row's span from 24 to 43.
    const int32_t y = 4 + list->RowHeight() + list->RowHeight() / 2;
    list->MouseDown(10, y, 0, 0, nullptr);
    list->MouseUp(10, y, 0, 0, nullptr);
    EXPECT_EQ(list->SelItem(), 1);
    EXPECT_EQ(fLayer->CurrentPose(), "");
    // The second click on the same row follows at once and so counts as a double click. The first
    // one only selected the row, which the check before this confirms.
    list->MouseDown(10, y, 0, 0, nullptr);
    list->MouseUp(10, y, 0, 0, nullptr);
    EXPECT_EQ(fLayer->CurrentPose(), "Walk");

    // A rename to the name it has keeps no step and leaves the document unmodified.
    SelectRow("Walk");
    // Creating the action may have marked the document as modified, so the flag is cleared to show
    // what the rename alone does.
    fDoc.fDirty = false;
    const int32_t level = fDoc.fUndoLevel;
    fAnswer = "Walk";
    Command(kActionRename);
    EXPECT_EQ(fDoc.fUndoLevel, level);
    EXPECT_FALSE(fDoc.fDirty);

    fAnswer = "Stroll";
    SelectRow("Walk");
    Command(kActionRename);
    EXPECT_EQ(fDoc.fUndoLevel, level + 1);
    EXPECT_TRUE(fDoc.fDirty);
    ASSERT_FALSE(fNames.empty());
    // The rename offers the action's present name as the text to edit.
    EXPECT_EQ(fNames.back(), "Walk");
    EXPECT_TRUE(fLayer->HasPose("Stroll"));
    EXPECT_FALSE(fLayer->HasPose("Walk"));
    SelectRow("Stroll");
    Command(kActionDelete);
    EXPECT_EQ(fLayer->fPoses.fCount, 0);
    EXPECT_EQ(list->CountItems(), 1);
    // Nothing happens for the mainline row.
    Command(kActionDelete);
    // The list holds only the mainline row by now, and neither command may remove or rename it.
    Command(kActionRename);
    EXPECT_EQ(list->CountItems(), 1);
}

// The main window hears of the new frame (its frame field and status bar follow) and of the
// changed actions.
TEST_F(ActionsTest, TheMainWindowIsToldOfTheFrameAndTheActions)
{
    // A window that only notes the number of each message it gets, in order, and passes nothing on
    // to QV_Wnd.
    struct Owner : public QV_Wnd {
        Owner()
            : QV_Wnd(kNormalWindow, "owner", false, nullptr, 0, 0, 99, 99)
        {
        }
        void HandleMessage(QV_Message* message) override { seen.push_back(message->fWhat); }
        std::vector<int32_t> seen;
    } owner;
    fActions->fOwner = &owner;
    fAnswer = "Walk";
    Command(kActionNew);
    // The order counts as well as the content: the frame message 1004 comes before 1006 for the
    // actions.
    EXPECT_EQ(owner.seen, (std::vector<int32_t> { 1004, 1006 }));
    owner.seen.clear();
    SelectRow("--- Mainline ---");
    Command(kActionMakeActive);
    EXPECT_EQ(fDoc.CurFrame(), 0);
    EXPECT_EQ(owner.seen, (std::vector<int32_t> { 1004, 1006 }));
    // The owner is a local that ends with this test, while the panel lives on until TearDown, so
    // the pointer must not be left behind.
    fActions->fOwner = nullptr;
}

TEST_F(ActionsTest, WithoutADocumentNothingRunsAndTheButtonsAreOff)
{
    fActions->SetDocument(nullptr);
    EXPECT_EQ(fActions->fList->CountItems(), 0);
    EXPECT_EQ(fActions->fList->SelectedText(), nullptr);
    for (QV_Button* button :
        { fActions->fNewButton, fActions->fInsertRefButton, fActions->fInsertCopyButton, fActions->fDeleteButton })
        EXPECT_FALSE(button->IsEnabled());
    // A usable answer, so that a command that did open the dialog would go through and be noticed
    // in fNames.
    fAnswer = "Walk";
    // Sends every number from kActionNew to kActionRename, whatever lies between them.
    for (int32_t what = kActionNew; what <= kActionRename; what++)
        Command(what);
    EXPECT_TRUE(fNames.empty());
}

using ActionsWindowTest = WindowTest;

// 3254 opens the window, and closes it when it is open; the Window menu's check follows.
TEST_F(ActionsWindowTest, TheCommandTogglesTheWindow)
{
    ASSERT_FALSE(ActionWndOpen(nullptr));
    EXPECT_TRUE(HandleActionWndCommand(nullptr, 3254));
    ASSERT_TRUE(ActionWndOpen(nullptr));
    // Taken while the window exists, because after closing, the pointer can no longer be used to
    // ask whether it is alive.
    const uint32_t id = IdOf(gActionWnd);
    PumpPending();
    EXPECT_TRUE(Alive(id));
    EXPECT_TRUE(HandleActionWndCommand(nullptr, 3254));
    // The close is only checked after the pending messages have been handled.
    PumpPending();
    EXPECT_FALSE(ActionWndOpen(nullptr));
    EXPECT_FALSE(Alive(id));
    EXPECT_TRUE(HandleActionWndCommand(nullptr, 3254));
    EXPECT_TRUE(ActionWndOpen(nullptr));
    // Closes the window again so that it does not stay open past this test.
    HandleActionWndCommand(nullptr, 3254);
    PumpPending();
}

} // namespace
