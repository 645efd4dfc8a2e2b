// The docked panels as a person meets them on a desktop: the Style panel's Advanced box switches
// its layout both ways (also after a restart) with every other panel left in place, and keys
// made while an action is edited are the action's.
#include <cstdio>

#include "../lib_vorn/tools/read_document.h"
#include "desktop_scenario.h"
#include "m_mesh.h"
#include "m_point.h"
#include "meshlayer.h"

namespace {

const char* kUntitled = "Untitled.celv - Celvane";
// The selected row of the Layers panel.
const char* kSelectedRow = "rgb(114,121,184)";

class PanelsLayoutScenarios : public DesktopScenario {
protected:
    // The Layers panel's selected row once its top passes the test and the panels have come to
    // rest (the same place on two looks in a row); width 0 when it never did.
    ScreenBox SelectedLayerRow(const std::function<bool(int)>& top, const std::string& name)
    {
        ScreenBox row;
        ScreenBox last;
        ShotWhen(name, [&](const std::string& shot) {
            const ScreenBox seen = ColourBox(shot, kSelectedRow);
            const bool rests = seen.width > 100 && top(seen.y) && seen.x == last.x && seen.y == last.y;
            last = seen;
            if (rests)
                row = seen;
            return rests;
        });
        return row;
    }
    // The Advanced box stands at the same place above the Layers panel in both layouts.
    void ClickAdvanced(const ScreenBox& row) { Click(row.x + 9, row.y - 59); }
    // The parts of the main window the Style panel must leave alone: the menu bar, the tools
    // panel and the left of the timeline below its title (which stays centred on a timeline that
    // the wider right column may narrow by a few pixels).
    std::vector<ScreenBox> StillParts(const ScreenBox& window)
    {
        return { { window.x, window.y, window.width, 22 }, { window.x, window.y + 70, 100, 350 },
            { window.x, window.y + 780, 700, 200 } };
    }
    void ExpectStill(const std::string& before, const std::string& after, const ScreenBox& window)
    {
        for (const ScreenBox& part : StillParts(window))
            EXPECT_EQ(BoxDiffers(after, before, part), 0) << part.x << "," << part.y << " " << part.width << "x" << part.height;
    }
};

TEST_F(PanelsLayoutScenarios, AdvancedStyleLayoutTogglesBothWaysWithEveryPanelInPlace)
{
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    Canvas();
    const ScreenBox window = ClientBox(kUntitled);
    ASSERT_GT(window.width, 0);
    const ScreenBox simple = SelectedLayerRow([](int) { return true; }, "simple");
    ASSERT_GT(simple.width, 0) << "no Layers panel";
    const std::string simpleShot = Screenshot("simple");

    // Ticked: the taller layout pushes the Layers panel down, the rest stays.
    ClickAdvanced(simple);
    const ScreenBox advanced = SelectedLayerRow([&](int y) { return y > simple.y + 60; }, "advanced");
    ASSERT_GT(advanced.width, 0) << "the Layers panel did not follow the taller Style panel";
    EXPECT_LT(advanced.y, window.y + window.height - 100) << "the Layers panel left the window";
    ExpectStill(simpleShot, Screenshot("advanced"), window);

    // Unticked: back as it was.
    ClickAdvanced(advanced);
    const ScreenBox back = SelectedLayerRow([&](int y) { return y < advanced.y - 60; }, "back");
    ASSERT_GT(back.width, 0) << "the box could not be unticked";
    EXPECT_NEAR(back.y, simple.y, 2);
    ExpectStill(simpleShot, Screenshot("back"), window);

    // Ticked again and kept over a restart, then unticked: every panel in place.
    ClickAdvanced(back);
    ASSERT_GT(SelectedLayerRow([&](int y) { return y > simple.y + 60; }, "again").width, 0);
    ASSERT_EQ(Quit(kUntitled), 0) << Output();
    EXPECT_EQ(Setting("AdvancedStyle"), "TRUE");
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    const ScreenBox restarted = SelectedLayerRow([&](int y) { return y > simple.y + 60; }, "restarted");
    ASSERT_GT(restarted.width, 0) << "the advanced layout did not come back";
    ClickAdvanced(restarted);
    const ScreenBox unticked = SelectedLayerRow([&](int y) { return y < restarted.y - 60; }, "unticked");
    ASSERT_GT(unticked.width, 0);
    EXPECT_NEAR(unticked.y, simple.y, 2);
    ExpectStill(simpleShot, Screenshot("unticked"), window);
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
    EXPECT_EQ(Setting("AdvancedStyle"), "FALSE");
}

// As a person tried it: a new action, the Mainline row selected (not made active), a rectangle
// drawn at frame 0, its points moved at frame 12. The move is the action's key.
TEST_F(PanelsLayoutScenarios, AKeyMadeInsideAnActionIsSavedInTheAction)
{
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    Canvas();
    const ScreenBox window = ClientBox(kUntitled);
    ASSERT_GT(window.width, 0);
    ChooseFromMenu(7, 4);
    ASSERT_TRUE(WaitForTitle("Actions")) << Output();
    ClickInWindow("Actions", 8, 8);
    ASSERT_TRUE(WaitForTitle("Action Name")) << Output();
    KeysTo("Action Name", "ctrl+a");
    TypeTo("Action Name", "w");
    KeysTo("Action Name", "Return");
    ASSERT_TRUE(WaitForNoTitle("Action Name")) << Output();
    ASSERT_EQ(MarkerSettlesAt(1, window, "action"), 1);
    // The Mainline row, the list's first, selected only.
    ClickInWindow("Actions", 20, 34);

    const int rulerY = window.y + 805;
    Click(window.x + kTimelineFrame0X, rulerY);
    ASSERT_EQ(MarkerSettlesAt(0, window, "zero"), 0);
    KeysTo(kUntitled, "r");
    Drag(window.x + 400, window.y + 300, window.x + 600, window.y + 450);
    Click(window.x + kTimelineFrame0X + 8 * 12, rulerY);
    ASSERT_EQ(MarkerSettlesAt(12, window, "twelve"), 12);
    KeysTo(kUntitled, "ctrl+a");
    KeysTo(kUntitled, "t");
    Drag(window.x + 400, window.y + 300, window.x + 460, window.y + 340);

    KeysTo(kUntitled, "ctrl+s");
    ASSERT_TRUE(WaitForTitle("Save As")) << Output();
    KeysTo("Save As", "ctrl+a");
    TypeTo("Save As", fRoot.File("action"));
    KeysTo("Save As", "Return");
    ASSERT_TRUE(WaitForTitle("action.celv - Celvane")) << Output();
    EXPECT_EQ(Quit("action.celv - Celvane"), 0) << Output();

    VornDoc* saved = ReadDocument(fRoot.File("action.celv").c_str());
    ASSERT_NE(saved, nullptr);
    auto* layer = static_cast<MeshLayer*>(saved->Layer(0));
    ASSERT_TRUE(layer->HasPose("w"));
    M_Mesh* mesh = layer->Mesh();
    ASSERT_EQ(mesh->GetNumPoints(), 4) << "no rectangle";
    int keyedInAction = 0;
    for (int32_t i = 0; i < mesh->GetNumPoints(); i++) {
        AnimChannel& pos = mesh->GetPoint(i)->fAnimPos;
        EXPECT_FALSE(pos.HasKey(12)) << "point " << i << " keyed on the main timeline";
        AnimChannel* action = pos.ActionNamed("w");
        if (action && action->HasKey(12))
            keyedInAction++;
    }
    EXPECT_EQ(keyedInAction, 4);
    delete saved;
}

} // namespace
