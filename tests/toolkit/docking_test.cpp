/*
 * Moves panels between a dock layer and floating tool windows, and checks who holds them, what
 * they are told and what the settings keep. Panels and the dock layer write to one shared log, so
 * a single comparison shows the order of events across objects; entries pile up through a test
 * unless it clears them. Shape and place are stored in the app's user settings as two numbers in a
 * string, under the panel's name with _shape or _location. Tests plant such strings before making
 * a panel, or read them back after it has been docked, floated or closed.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "plat_simulate.h"
#include "plat_window.h"
#include "qv_docking_view.h"
#include "qv_docking_wnd.h"
#include "qv_keys.h"
#include "qv_wnd_kind.h"
#include "tabbing_layer.h"
#include "window_test_support.h"

namespace {

// What happened to panels, shared by all of a test.
std::vector<std::string> gPanelLog;

class Panel : public QV_DockingView {
public:
    // The one name is both the settings name and the title, so log entries and setting keys start
    // alike. Corners are inclusive: 10 to 109 is a width of 100.
    Panel(const char* name, bool persist, QV_Wnd* owner, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
        : QV_DockingView(name, persist, 5, owner, name, x1, y1, x2, y2)
    {
    }
    // The title belongs to the base class, so it still exists while this body runs.
    ~Panel() override { gPanelLog.push_back(std::string(fTitle.CString()) + " deleted"); }
    void FloatingWindowClosed() override { gPanelLog.push_back(std::string(fTitle.CString()) + " closed"); }
};

// A field that takes the focus, for Tab.
class Field : public QV_View {
public:
    Field(int32_t top)
        : QV_View(0)
    {
        MoveTo(0, top);
        ResizeTo(40, 10);
    }
    bool AcceptsFocus() override { return true; }
};

class DockLayer : public QV_Layer {
public:
    DockLayer()
        : QV_Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
    {
        ResizeTo(400, 300);
    }
    void ViewDocked(QV_View*) override { gPanelLog.push_back("docked"); }
    void ViewUndocked(QV_View*) override { gPanelLog.push_back("undocked"); }
    // Compares pointers only and never looks into the view.
    bool Holds(QV_View* view) const
    {
        for (int32_t i = 0; i < fViewCount; ++i) {
            if (fViews[i] == view)
                return true;
        }
        return false;
    }
};

class MainWindow : public QV_Wnd {
public:
    MainWindow()
        : QV_Wnd(kNormalWindow, "main", true, nullptr, 0, 0, 399, 299)
    {
    }
    // Keeps just the number, so nothing refers to the message after the call.
    void HandleMessage(QV_Message* message) override { received.push_back(message->fWhat); }
    std::vector<int32_t> received;
};

class DockingTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        gPanelLog.clear();
        // The app is made before the window and the panels, whose constructors look up their
        // remembered size in its settings.
        fApp = std::make_unique<QV_App>();
        fMain = new MainWindow;
        fDock = new DockLayer;
        fMain->AddLayer(fDock);
    }
    std::string Setting(const char* key)
    {
        const char* text = nullptr;
        // A missing key gives "(none)", which a test can tell from a stored empty string.
        return fApp->fUserSettings.FindString(key, &text) ? text : "(none)";
    }

    std::unique_ptr<QV_App> fApp;
    MainWindow* fMain = nullptr;
    DockLayer* fDock = nullptr;
};

} // namespace

TEST_F(DockingTest, APersistentPanelStartsAtItsRememberedSize)
{
    // Has to be stored before the panel is made, since the constructor reads it.
    fApp->fUserSettings.AddString("Tools_shape", "300 200");
    Panel tools("Tools", true, fMain, 10, 10, 109, 59);
    EXPECT_EQ(tools.Size().x, 300);
    EXPECT_EQ(tools.Size().y, 200);
    // The remembered size also replaces the given corner: the panel starts at 0, not at 10.
    EXPECT_EQ(tools.Frame().left, 0);
    EXPECT_EQ(tools.fFollow, 15);
    Panel other("Tools", false, fMain, 10, 10, 109, 59); // only persistent panels remember
    EXPECT_EQ(other.Size().x, 100);
    EXPECT_EQ(other.Size().y, 50);
}

TEST_F(DockingTest, FloatingOpensAToolWindowAtTheDefaultPlaceAndRemembersItsShape)
{
    auto* panel = new Panel("Layers", true, fMain, 600, 100, 749, 299);
    panel->Dock(fDock, FOLLOW_LEFT | FOLLOW_TOP);
    EXPECT_TRUE(fDock->Holds(panel));
    EXPECT_EQ(panel->fDockLayer, fDock);
    EXPECT_EQ(panel->fFollow, FOLLOW_LEFT | FOLLOW_TOP);
    panel->SaveShape();
    // 600 to 749 and 100 to 299, both ends included, make 150 by 200.
    EXPECT_EQ(Setting("Layers_shape"), "150 200");

    panel->Float();
    EXPECT_FALSE(fDock->Holds(panel));
    EXPECT_EQ(panel->fDockLayer, nullptr);
    QV_DockingWnd* window = panel->fFloatWindow;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->fKind, kToolWindow);
    EXPECT_TRUE(window->fResizable);
    EXPECT_EQ(window->fParent, fMain);
    EXPECT_EQ(PlatWindowOwner(window->fHwnd), fMain->fHwnd);
    EXPECT_TRUE(PlatWindowIsShown(window->fHwnd));
    int32_t x = 0;
    int32_t y = 0;
    PlatWindowClientPosition(window->fHwnd, x, y);
    // No place has been stored under this name yet, so the window opens at the corner given to the
    // constructor.
    EXPECT_EQ(x, 600);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(window->Bounds().right, 149);
    ASSERT_EQ(window->fLayerCount, 1);
    EXPECT_TRUE(window->fLayers[0]->TabNavigation());
    EXPECT_EQ(panel->OwnerLayer(), window->fLayers[0]);
    EXPECT_EQ(gPanelLog, (std::vector<std::string> { "docked", "undocked" }));

    // Floating, a panel's shape is the window's business.
    fApp->fUserSettings.AddString("Layers_shape", "1 1");
    // The string planted above must survive. Had the floating panel written its own size, "150
    // 200" would be back.
    panel->SaveShape();
    EXPECT_EQ(Setting("Layers_shape"), "1 1");

    // Its messages go to the owner, wherever it sits.
    panel->PostMessage(77);
    EXPECT_EQ(fMain->received, (std::vector<int32_t> { 77 }));

    // Tab moves between its fields.
    auto* first = new Field(0);
    auto* second = new Field(20);
    panel->AddChild(first);
    panel->AddChild(second);
    // Nothing in the panel has the focus yet, so the first Tab takes the first child and the
    // second moves on to the next.
    window->KeyDown(KEY_TAB, 0);
    EXPECT_TRUE(first->fFocused);
    window->KeyDown(KEY_TAB, 0);
    EXPECT_TRUE(second->fFocused);
    EXPECT_FALSE(first->fFocused);

    // The close box: the panel is told, and deleted with the window's layer;
    // the window remembers its place and size.
    PlatWindowMoveClient(window->fHwnd, 640, 120);
    window->ResizeTo(160, 210);
    // Drops the docking entries, so the comparison below sees only what closing causes.
    gPanelLog.clear();
    PlatSimulateClose(window->fHwnd);
    PumpPending();
    // The notice comes before the deletion, so the panel is still whole when it is told. The old
    // pointer must not be used from here on.
    EXPECT_EQ(gPanelLog, (std::vector<std::string> { "Layers closed", "Layers deleted" }));
    EXPECT_EQ(Setting("Layers_location"), "640 120");
    EXPECT_EQ(Setting("Layers_shape"), "160 210");

    // Floated again, it opens where it was.
    auto* again = new Panel("Layers", true, fMain, 600, 100, 749, 299);
    // 160 comes from the settings; the corners given here would make 150.
    EXPECT_EQ(again->Size().x, 160);
    again->Float();
    PlatWindowClientPosition(again->fFloatWindow->fHwnd, x, y);
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 120);
}

TEST_F(DockingTest, DockingDestroysTheFloatingWindowWithoutTheClosedNotice)
{
    auto* panel = new Panel("Style", false, fMain, 300, 50, 399, 149);
    panel->Float();
    QV_DockingWnd* window = panel->fFloatWindow;
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->fResizable);
    EXPECT_EQ(window->fShapeName.Length(), 0); // a panel that does not persist keeps no size
    // The window is gone once the panel docks, so its id is taken now and asked about later
    // instead of the pointer.
    const uint32_t id = IdOf(window);
    PlatWindowMoveClient(window->fHwnd, 320, 60);
    panel->Dock(fDock, 15);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(panel->fFloatWindow, nullptr);
    EXPECT_TRUE(fDock->Holds(panel));
    // The panel floated without having been docked, so there is no "undocked" entry, and docking
    // it again gives no "closed" one.
    EXPECT_EQ(gPanelLog, (std::vector<std::string> { "docked" }));
    // The place is kept even for a panel that does not persist; only the size is not.
    EXPECT_EQ(Setting("Style_location"), "320 60");
    EXPECT_EQ(Setting("Style_shape"), "(none)");

    // Closing a docked panel hands it back to the caller.
    panel->Close();
    EXPECT_FALSE(fDock->Holds(panel));
    EXPECT_EQ(panel->fDockLayer, nullptr);
    // Close took the panel out of the layer without deleting it, so the caller owns it again.
    delete panel;

    // Closing a floating one ends its window, and the panel with it.
    auto* floating = new Panel("Timeline", false, fMain, 0, 400, 299, 499);
    floating->Float();
    // Read before Close, which deletes the panel along with its window and leaves both pointers
    // unusable.
    const uint32_t floatingId = IdOf(floating->fFloatWindow);
    gPanelLog.clear();
    floating->Close();
    EXPECT_FALSE(Alive(floatingId));
    EXPECT_EQ(gPanelLog, (std::vector<std::string> { "Timeline closed", "Timeline deleted" }));
}
