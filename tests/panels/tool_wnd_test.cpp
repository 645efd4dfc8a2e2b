// The tools palette over the test scripts: its groups, buttons and enabling, and how it
// follows a tool list loaded again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../app/scripted_app.h"
#include "../core/scratch_folder.h"
#include "command_ids.h"
#include "document_shell.h"
#include "interface_fonts.h"
#include "main_layout.h"
#include "qv_font.h"
#include "qv_tool_bar.h"
#include "resource_images.h"
#include "tool_wnd.h"
#include "vorndoc.h"

namespace {

// Builds a palette on the stack over a fresh document, drives it by direct calls and messages,
// then reads the cell arrays of its bars. A changed script variable or tool list shows up in those
// arrays only after UpdateToolButtons, so the tests call it before looking. The document is made
// and deleted around each test body, so it outlives the palette that points to it.
class ToolWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fWarning = gMissingImageWarning;
        gMissingImageWarning = [](const char*) {};
        fDoc = MakeNewDocument();
    }
    void TearDown() override
    {
        // Deleted while the warning is still silenced; the scripts are a member and outlive this.
        delete fDoc;
        gMissingImageWarning = fWarning;
    }
    // The id selected in the bars, or 0.
    static int32_t Selected(const ToolWnd& palette)
    {
        // Takes the first selected cell in group order, so a second selection left on in a later
        // bar would go unnoticed.
        for (const auto& group : palette.fGroups) {
            for (int32_t i = 0; i < QV_ToolBar::kMaxCells; i++) {
                if (group->bar->fSelected[i])
                    return group->bar->fMessages[i];
            }
        }
        return 0;
    }
    static bool Enabled(const ToolWnd& palette, int32_t id)
    {
        for (const auto& group : palette.fGroups) {
            for (int32_t i = 0; i < QV_ToolBar::kMaxCells; i++) {
                if (group->bar->fMessages[i] == id)
                    return group->bar->fCellEnabled[i];
            }
        }
        // An id that no cell holds also counts as disabled, so a false answer alone does not prove
        // that the button exists.
        return false;
    }
    void Send(ToolWnd& palette, int32_t what)
    {
        // Handled before the call returns, with no queue between, so a test can check the
        // selection on the next line.
        QV_Message message(what);
        palette.HandleMessage(&message);
    }

    ScriptedApp fScripts;
    VornDoc* fDoc = nullptr;
    void (*fWarning)(const char*) = nullptr;
};

TEST_F(ToolWndTest, GroupsBecomeBarsOfFourColumns)
{
    ToolWnd palette(nullptr, fDoc);
    ASSERT_EQ(palette.fGroups.size(), 2u);
    const QV_Rect first = palette.fGroups[0]->bar->Frame();
    const QV_Rect second = palette.fGroups[1]->bar->Frame();
    EXPECT_EQ(RectWidth(first), 100);
    // Cells 0 to 4 are in use, and at four to a row the fifth needs a second row of 21 pixels.
    EXPECT_EQ(RectHeight(first), 2 * 21);
    EXPECT_EQ(RectWidth(second), 100);
    EXPECT_EQ(RectHeight(second), 21);
    EXPECT_EQ(first.left, 1);
    // Title bars are as tall as the font needs, so positions are worked out from its line height,
    // or from 15 with no font loaded: the first bar's top is then 20.
    const int32_t line = gWidgetFont ? gWidgetFont->LineHeight() : 15;
    EXPECT_EQ(first.top, line + 5);
    // The second title bar starts 2 pixels below the first bar.
    EXPECT_EQ(second.top - line - 4, first.bottom + 2);
    EXPECT_EQ(palette.Size().x, first.right + 2);
    EXPECT_EQ(palette.Size().y, second.bottom + 2);
    EXPECT_EQ(palette.fGroups[0]->name, "Draw");
    EXPECT_EQ(palette.fGroups[1]->name, "Edit");

    const QV_ToolBar* draw = palette.fGroups[0]->bar;
    EXPECT_EQ(draw->fMessages[0], CMD_TOOL_FIRST);
    EXPECT_EQ(draw->fLabels[0], "Record (S)");
    EXPECT_EQ(draw->fKinds[0], QV_ToolBar::kTool);
    // The spacer's cell holds nothing and does not react; the button runs.
    EXPECT_EQ(draw->fMessages[3], 0);
    // Cells are 25 wide, so x = 85 falls in the fourth column, which spans 75 to 99, and y = 10 in
    // the first row.
    EXPECT_EQ(draw->CellAt(3 * 25 + 10, 10), -1);
    EXPECT_EQ(draw->fMessages[4], 3604);
    EXPECT_EQ(draw->fKinds[4], QV_ToolBar::kPush);
    EXPECT_EQ(palette.fGroups[1]->bar->fMessages[0], 3605);
}

TEST_F(ToolWndTest, TheFirstEnabledToolStandsInForADisabledCurrentOne)
{
    ToolWnd palette(nullptr, fDoc);
    palette.UpdateToolButtons();
    EXPECT_EQ(Selected(palette), CMD_TOOL_FIRST);
    Send(palette, 3605);
    EXPECT_EQ(Selected(palette), 3605);
    // A button and ids beyond the list select nothing.
    Send(palette, 3604);
    Send(palette, CMD_TOOL_LAST);
    EXPECT_EQ(Selected(palette), 3605);

    // Turns off 3605, the tool now selected, while its neighbour 3606 stays on, so the selection
    // has to move.
    fScripts.Lua("SwitchableOff = true");
    palette.UpdateToolButtons();
    EXPECT_FALSE(Enabled(palette, 3605));
    EXPECT_TRUE(Enabled(palette, 3606));
    EXPECT_EQ(Selected(palette), CMD_TOOL_FIRST);

    // Without a document everything is off and nothing is chosen anew.
    palette.SetDocument(nullptr);
    // Switched back on so that only the absent document can account for 3605 being disabled below.
    fScripts.Lua("SwitchableOff = false");
    palette.UpdateToolButtons();
    for (int32_t id = CMD_TOOL_FIRST; id < 3608; id++)
        EXPECT_FALSE(Enabled(palette, id)) << id;
    EXPECT_EQ(Selected(palette), CMD_TOOL_FIRST);
}

TEST_F(ToolWndTest, APaletteFollowsAToolListLoadedAgain)
{
    ToolWnd palette(nullptr, fDoc);
    ScratchFolder folder;
    std::filesystem::create_directories(folder.File("tool"));
    folder.Put("tool/solo.lua", "Solo = {} ScriptName = 'Solo'\nfunction Solo:UILabel() return 'Solo' end\n");
    folder.Put("tool/_tool_list.txt", "group Only tool solo o\n");
    ScriptRegistry& registry = fScripts.Registry();
    // The palette still shows the old list's bars here; the registry is emptied before it is
    // pointed at the new folder.
    registry.UnloadScripts();
    registry.fScriptsFolder = folder.Path().c_str();
    registry.LoadScripts();

    palette.UpdateToolButtons();
    ASSERT_EQ(palette.fGroups.size(), 1u);
    EXPECT_EQ(palette.fGroups[0]->name, "Only");
    // The label joins what UILabel returns with the key from the list line, its "o" shown as a
    // capital.
    EXPECT_EQ(palette.fGroups[0]->bar->fLabels[0], "Solo (O)");
    EXPECT_EQ(RectHeight(palette.fGroups[0]->bar->Frame()), 21);
    EXPECT_EQ(Selected(palette), CMD_TOOL_FIRST);
    // The old list's ids no longer address anything.
    Send(palette, 3605);
    EXPECT_EQ(Selected(palette), CMD_TOOL_FIRST);

    // An empty list leaves an empty palette.
    registry.UnloadScripts();
    palette.UpdateToolButtons();
    EXPECT_TRUE(palette.fGroups.empty());
    EXPECT_EQ(palette.Size().x, 32);
}

} // namespace
