/*
 * Drives layers and views inside a real window and checks focus, Tab order, mouse capture, the
 * wheel, resizing, drawing, screen updates and the way messages climb. Input goes straight into a
 * layer through the fixture's Press, Release and Move, which also keep the window's button flags
 * and pointer position in step. Probes write what reaches them to the shared gLog in their own
 * coordinates, and tests compare that list; drawing tests read pixels back from the window or the
 * layer's image. Video has to run before the window is made and stop after it is destroyed.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "frame_test_support.h"
#include "interface_colors.h"
#include "plat_video.h"
#include "plat_window.h"
#include "qv_app.h"
#include "qv_dc.h"
#include "qv_keys.h"
#include "qv_layer.h"
#include "qv_message.h"
#include "qv_view.h"
#include "qv_wnd.h"
#include "qv_wnd_kind.h"
#include "raster_fill.h"

namespace {

// What the probes saw, in order, shared by all probes of a test.
std::vector<std::string> gLog;

// A view that records its input. A focusable probe stands in for a text field.
class Probe : public QV_View {
public:
    // Takes inclusive edges, as QV_Rect does: 0 to 49 makes a view 50 wide, hence the + 1 in the
    // size.
    Probe(const char* name, int32_t left, int32_t top, int32_t right, int32_t bottom, bool focusable = false,
        int32_t follow = 0)
        : QV_View(follow)
        , fName(name)
        , fFocusable(focusable)
    {
        MoveTo(left, top);
        ResizeTo(right - left + 1, bottom - top + 1);
    }
    // Doesn't call the base, which would pass the press up to the parent; a press on a probe
    // therefore ends there.
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t, QV_Message*) override
    {
        Note("down", x, y, button);
    }
    void MouseMoved(int32_t x, int32_t y, int32_t, QV_Message*) override { Note("move", x, y); }
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t, QV_Message*) override
    {
        Note("up", x, y, button);
    }
    void MouseWheel(float, int32_t x, int32_t y, int32_t, QV_Message*) override { Note("wheel", x, y); }
    // The key code goes into the x place with 0 as y, so Ctrl+C reads "key 99,0" in the log.
    void KeyDown(int32_t key, int32_t) override { Note("key", key, 0); }
    void FocusChanged(bool focused) override { gLog.push_back(fName + (focused ? " focus" : " blur")); }
    bool AcceptsFocus() override { return fFocusable; }

    // Builds lines such as "button down 10,5 b1". The button suffix is left out for 0, which
    // moves, wheel turns and keys pass.
    void Note(const char* what, int32_t x, int32_t y, int32_t button = 0)
    {
        std::string line = fName + " " + what + " " + std::to_string(x) + "," + std::to_string(y);
        if (button)
            line += " b" + std::to_string(button);
        gLog.push_back(line);
    }

    std::string fName;
    bool fFocusable;
};

// A view that takes nothing itself: presses go on to its parent.
class Passive : public QV_View {
public:
    Passive(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t follow = 0)
        : QV_View(follow)
    {
        MoveTo(left, top);
        ResizeTo(right - left + 1, bottom - top + 1);
    }
};

class TabLayer : public QV_Layer {
public:
    using QV_Layer::QV_Layer;
    // Makes the layer use Tab and Shift+Tab to move the focus instead of handing them to the
    // focused view.
    bool TabNavigation() override { return true; }
};

// Records messages that climb out of the layers.
class ProbeWindow : public QV_Wnd {
public:
    // The inclusive edges give 200 by 150, the size AddFullLayer uses for its layers.
    ProbeWindow()
        : QV_Wnd(kNormalWindow, "probe", true, nullptr, 0, 0, 199, 149)
    {
    }
    // Keeps the message codes and doesn't call the base, so the climb ends here and nothing goes
    // on to an application.
    void HandleMessage(QV_Message* message) override { received.push_back(message->fWhat); }
    std::vector<int32_t> received;
};

class LayerViewTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Shared by every probe, so lines from an earlier test have to go before this one adds its
        // own.
        gLog.clear();
        ASSERT_TRUE(PlatVideoStart()) << PlatVideoError();
        fWindow = new ProbeWindow;
        ASSERT_NE(fWindow->fHwnd, nullptr);
    }
    void TearDown() override
    {
        // Destroying the platform window also deletes the ProbeWindow and the layers still in it,
        // so neither is deleted here. The pointer is null if SetUp stopped before making the
        // window.
        if (fWindow)
            PlatWindowDestroy(fWindow->fHwnd);
        PlatVideoStop();
        // These globals may still point at views that went with the window; the next test must not
        // start with them.
        gFocusedWidget = nullptr;
        gFocusedTextControl = nullptr;
    }
    // The layer follows all four edges, so it grows with the window. Once added it belongs to the
    // window, unless a test takes it out again.
    template <typename Layer = QV_Layer> Layer* AddFullLayer()
    {
        auto* layer = new Layer(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
        layer->ResizeTo(200, 150);
        fWindow->AddLayer(layer);
        return layer;
    }
    // The window's part of a press and a release, as its procedure does them.
    void Press(QV_Layer* layer, int32_t x, int32_t y, int32_t button = 1)
    {
        QV_Message record;
        layer->MouseDown(x, y, button, 0, &record);
        // Set after the layer has handled the press, while Release clears it before the layer is
        // told. During MouseUp the flags therefore name just the buttons still held, which is what
        // decides whether a capture goes on.
        SetButton(button, true);
    }
    void Release(QV_Layer* layer, int32_t x, int32_t y, int32_t button = 1)
    {
        QV_Message record;
        SetButton(button, false);
        layer->MouseUp(x, y, button, 0, &record);
    }
    void Move(QV_Layer* layer, int32_t x, int32_t y)
    {
        QV_Message record;
        // The window's record of the pointer is brought up to date first, so it agrees with the
        // point passed to the layer.
        fWindow->fMouseX = x;
        fWindow->fMouseY = y;
        layer->MouseMoved(x, y, 0, &record);
    }
    // Button 1 is left, 2 is right, and any other number counts as middle. The conditional yields
    // the flag itself, so the assignment writes straight into the window.
    void SetButton(int32_t button, bool down)
    {
        (button == 1 ? fWindow->fLeftDown : button == 2 ? fWindow->fRightDown : fWindow->fMiddleDown) = down;
    }
    // Reads what the window shows after its layers are put together, not the image of a single
    // layer.
    uint32_t ScreenPixel(int32_t x, int32_t y)
    {
        uint32_t argb = 0;
        EXPECT_TRUE(PlatWindowReadPixel(fWindow->fHwnd, x, y, argb));
        return argb;
    }

    ProbeWindow* fWindow = nullptr;
};

uint32_t Argb(rgb_color c)
{
    // Alpha is forced to 255 whatever the colour holds, to match pixels read from the screen: { 0,
    // 200, 0 } gives 0xFF00C800.
    return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

} // namespace

TEST_F(LayerViewTest, APressMovesTheFocusOnlyToViewsThatAcceptIt)
{
    QV_Layer* layer = AddFullLayer();
    auto* field = new Probe("field", 0, 0, 49, 19, true);
    auto* other = new Probe("other", 0, 30, 49, 49, true);
    auto* button = new Probe("button", 60, 0, 99, 19);
    // The box starts at 100,60 and its child at 10,10 inside it, so the child's corner is at
    // 110,70 in the layer.
    auto* box = new Passive(100, 60, 199, 149);
    auto* nested = new Probe("nested", 10, 10, 49, 29, true);
    box->AddChild(nested);
    for (QV_View* view : { static_cast<QV_View*>(field), static_cast<QV_View*>(other),
             static_cast<QV_View*>(button), static_cast<QV_View*>(box) })
        layer->AddView(view);

    Press(layer, 5, 5);
    Release(layer, 5, 5);
    EXPECT_TRUE(field->fFocused);
    EXPECT_EQ(layer->fFocusWidget, field);
    EXPECT_EQ(gFocusedWidget, field);

    gLog.clear();
    // A view that refuses the focus still gets the press, at 70 - 60 = 10 across, and the field
    // keeps its focus. The exact log also shows that the field got no blur.
    Press(layer, 70, 5);
    Release(layer, 70, 5);
    EXPECT_TRUE(field->fFocused);
    EXPECT_EQ(gFocusedWidget, field);
    EXPECT_EQ(gLog, (std::vector<std::string> { "button down 10,5 b1", "button up 10,5 b1" }));

    Press(layer, 5, 35);
    Release(layer, 5, 35);
    EXPECT_FALSE(field->fFocused);
    EXPECT_TRUE(other->fFocused);
    EXPECT_EQ(gFocusedWidget, other);

    // The deepest focusable view on the path takes it, with the point in its own coordinates.
    gLog.clear();
    // In the child's coordinates this is 115 - 100 - 10 = 5 and 75 - 60 - 10 = 5. The log also
    // holds blur and focus lines, so just its last entry is compared.
    Press(layer, 115, 75);
    EXPECT_TRUE(nested->fFocused);
    EXPECT_FALSE(other->fFocused);
    EXPECT_EQ(layer->fFocusWidget, nested);
    EXPECT_EQ(gLog.back(), "nested down 5,5 b1");
    Release(layer, 115, 75);

    // A press on the box itself (no child there) goes to the box, whose base passes it up and drops it.
    Press(layer, 190, 140);
    Release(layer, 190, 140);
    EXPECT_TRUE(nested->fFocused);

    // Taking a view out leaves the layer without a focused widget.
    layer->RemoveView(box);
    // The focused view is not the box but a child of it, so removal has to look through the whole
    // subtree. Otherwise the layer would keep a pointer to a view deleted two lines below.
    EXPECT_EQ(layer->fFocusWidget, nullptr);
    EXPECT_FALSE(nested->fFocused);
    delete box;
}

TEST_F(LayerViewTest, TabAndShiftTabWrapAroundTheFocusableViews)
{
    TabLayer* layer = AddFullLayer<TabLayer>();
    auto* a = new Probe("a", 0, 0, 9, 9, true);
    auto* group = new Passive(20, 0, 99, 49);
    auto* b = new Probe("b", 0, 0, 9, 9, true);
    auto* skipped = new Probe("skipped", 20, 0, 29, 9, true);
    auto* c = new Probe("c", 40, 0, 49, 9, true);
    auto* label = new Probe("label", 0, 60, 9, 69);
    group->AddChild(b);
    group->AddChild(skipped);
    group->AddChild(c);
    // It accepts the focus but is disabled, so Tab has to pass over it, while label is enabled and
    // refuses the focus.
    skipped->Enable(false);
    layer->AddView(a);
    layer->AddView(group);
    layer->AddView(label);

    auto focused = [&]() -> std::string {
        return layer->fFocusWidget ? static_cast<Probe*>(layer->fFocusWidget)->fName : "none";
    };
    std::vector<std::string> forward;
    // With no focus yet, the first Tab takes the first candidate. The walk goes down into the
    // group in the order views were added: a, b, c, then round to a again.
    for (int i = 0; i < 5; ++i) {
        layer->KeyDown(KEY_TAB, 0);
        forward.push_back(focused());
        EXPECT_EQ(gFocusedWidget, layer->fFocusWidget);
    }
    EXPECT_EQ(forward, (std::vector<std::string> { "a", "b", "c", "a", "b" }));

    std::vector<std::string> backward;
    // Starts at b, where the forward run ended: back to a, round to c, then b and a.
    for (int i = 0; i < 4; ++i) {
        layer->KeyDown(KEY_TAB, MODIFIER_SHIFT);
        backward.push_back(focused());
    }
    EXPECT_EQ(backward, (std::vector<std::string> { "a", "c", "b", "a" }));
    // The views' own flags have to agree with the layer's pointer: one view is focused, and those
    // passed earlier have lost the flag.
    int focusedCount = 0;
    for (Probe* p : { a, b, c, skipped })
        focusedCount += p->fFocused ? 1 : 0;
    EXPECT_EQ(focusedCount, 1);

    // Tab never reaches a focused view as an ordinary key.
    for (const std::string& line : gLog)
        EXPECT_EQ(line.find(" key "), std::string::npos) << line;

    // Without any enabled focusable view Tab clears the focus.
    for (Probe* p : { a, b, c })
        p->Enable(false);
    layer->KeyDown(KEY_TAB, 0);
    EXPECT_EQ(layer->fFocusWidget, nullptr);
    EXPECT_EQ(gFocusedWidget, nullptr);
}

TEST_F(LayerViewTest, CtrlShortcutsReachTheMainViewUnlessAFieldIsBeingEdited)
{
    QV_Layer* layer = AddFullLayer();
    // Made one pixel wide on purpose, so the width of 200 below can come from nothing but
    // SetMainView.
    auto* canvas = new Probe("canvas", 0, 0, 0, 99);
    auto* field = new Probe("field", 0, 0, 49, 19, true);
    layer->SetMainView(canvas);
    EXPECT_EQ(canvas->Size().x, 200); // the main view spans the layer
    field->MoveTo(0, 110);
    layer->AddView(field);
    Press(layer, 5, 115);
    Release(layer, 5, 115);
    // A probe is no real text control, so the test itself marks the field as being edited; having
    // the focus isn't the same thing.
    gFocusedTextControl = field;

    gLog.clear();
    // While the field is edited Ctrl+C (99) goes to it alone, because the field has its own use
    // for copying. Ctrl+S (115) reaches the main view first and then the focused field.
    layer->KeyDown('c', MODIFIER_CTRL);
    layer->KeyDown('s', MODIFIER_CTRL);
    EXPECT_EQ(gLog, (std::vector<std::string> { "field key 99,0", "canvas key 115,0", "field key 115,0" }));

    // A main view taken out and deleted gets no more shortcuts.
    layer->RemoveView(canvas);
    delete canvas;
    EXPECT_EQ(layer->fMainView, nullptr);
    // The check is that this call finds no main view; a pointer left behind would send the key to
    // the deleted canvas.
    layer->KeyDown('s', MODIFIER_CTRL);
}

TEST_F(LayerViewTest, CaptureLastsUntilTheLastButtonIsReleased)
{
    QV_Layer* layer = AddFullLayer();
    auto* a = new Probe("a", 0, 0, 49, 49);
    auto* b = new Probe("b", 100, 0, 149, 49);
    layer->AddView(a);
    layer->AddView(b);

    // The first press ties the pointer to a. While a button is down its moves and presses go to a,
    // even at 110,10 where b lies, and the release of button 1 doesn't end that because button 2
    // is still held.
    Press(layer, 10, 10, 1);
    Move(layer, 110, 10); // over b, but a holds the press
    Press(layer, 110, 10, 2); // a second button goes to the same view
    Release(layer, 110, 10, 1);
    Move(layer, 120, 10); // the right button still holds the capture
    Release(layer, 120, 10, 2);
    Move(layer, 130, 10); // free again: b gets it
    EXPECT_EQ(gLog,
        (std::vector<std::string> { "a down 10,10 b1", "a move 110,10", "a down 110,10 b2", "a up 110,10 b1",
            "a move 120,10", "a up 120,10 b2", "a move 130,10", "b move 30,10" }));
    // "a move 130,10": leaving a, the hover view sees the pointer go, outside its bounds.
    EXPECT_EQ(layer->fCaptureView, nullptr);
    // After the last release the view is chosen by position again: 130 falls into b, which starts
    // at 100, so it sees 30.
    EXPECT_EQ(layer->fHoverView, b);
}

TEST_F(LayerViewTest, AfterAPressOnItsOwnAreaAViewLetsMovesReachItsChildrenAgain)
{
    QV_Layer* layer = AddFullLayer();
    auto* panel = new Probe("panel", 0, 0, 99, 99);
    auto* inner = new Probe("inner", 50, 50, 79, 79);
    panel->AddChild(inner);
    layer->AddView(panel);
    // Lands on the panel outside its child, so the panel itself captures. Were the capture kept
    // after the release, the move below would go to the panel instead of the child.
    Press(layer, 10, 10);
    Release(layer, 10, 10);
    gLog.clear();
    // The child starts at 50,50, so it sees 10,10. The panel logs nothing, since the move goes to
    // the deepest view there.
    Move(layer, 60, 60);
    EXPECT_EQ(gLog, (std::vector<std::string> { "inner move 10,10" }));
    EXPECT_EQ(layer->fHoverView, inner);
}

TEST_F(LayerViewTest, TheWheelReachesTheDeepestViewThenItsAncestors)
{
    QV_Layer* layer = AddFullLayer();
    auto* scroller = new Probe("scroller", 10, 10, 109, 109);
    auto* row = new Probe("row", 0, 20, 99, 39);
    auto* button = new Probe("button", 5, 2, 24, 17);
    row->AddChild(button);
    scroller->AddChild(row);
    layer->AddView(scroller);
    QV_Message record;
    // Each view gets the point in its own coordinates: the scroller at 10,10 sees 10,25, the row
    // 20 lower sees 10,5, and the button at 5,2 inside the row sees 5,3. Unlike a press, the wheel
    // goes on to the ancestors after a probe has seen it.
    layer->MouseWheel(-1, 20, 35, 0, &record);
    EXPECT_EQ(
        gLog, (std::vector<std::string> { "button wheel 5,3", "row wheel 10,5", "scroller wheel 10,25" }));
    gLog.clear();
    layer->MouseWheel(1, 150, 140, 0, &record); // over no view
    EXPECT_TRUE(gLog.empty());
}

TEST_F(LayerViewTest, FollowFlagsOnAFortyPixelResize)
{
    struct Case {
        int32_t follow;
        QV_Rect expected;
    } cases[] = {
        { FOLLOW_LEFT | FOLLOW_RIGHT, { 10, 20, 69, 39 } }, // 40 wider
        { FOLLOW_RIGHT, { 50, 20, 69, 39 } }, // 40 to the right
        { 0, { 10, 20, 29, 39 } }, // stays
        { FOLLOW_LEFT, { 10, 20, 29, 39 } },
        { FOLLOW_TOP | FOLLOW_BOTTOM, { 10, 20, 29, 79 } },
        { FOLLOW_BOTTOM, { 10, 60, 29, 79 } },
    };
    // Both axes grow by 40 in each case, but they are handled apart. Following both edges
    // stretches the view, following just the far edge moves it, and the near edge or no flag
    // leaves it: right edge 29 becomes 29 + 40 = 69 in the first two cases.
    for (const Case& c : cases) {
        Passive parent(0, 0, 99, 99);
        auto* child = new Passive(10, 20, 29, 39, c.follow);
        parent.AddChild(child);
        parent.ResizeTo(140, 140);
        EXPECT_EQ(child->fFrame.left, c.expected.left) << c.follow;
        EXPECT_EQ(child->fFrame.top, c.expected.top) << c.follow;
        EXPECT_EQ(child->fFrame.right, c.expected.right) << c.follow;
        EXPECT_EQ(child->fFrame.bottom, c.expected.bottom) << c.follow;
    }

    // The same through the window: the layer follows the window, the views the layer.
    QV_Layer* layer = AddFullLayer();
    auto* toolbar = new Passive(0, 0, 199, 19, FOLLOW_LEFT | FOLLOW_RIGHT);
    auto* corner = new Passive(180, 130, 199, 149, FOLLOW_RIGHT | FOLLOW_BOTTOM);
    layer->AddView(toolbar);
    layer->AddView(corner);
    // Old size, then new: 40 wider at the same height. The layer's image must grow too, or the new
    // strip would have no pixels. The corner view moves from 180 to 220, while its top stays at
    // 130.
    fWindow->FrameResized(200, 150, 240, 150);
    EXPECT_EQ(layer->Frame().right, 239);
    EXPECT_EQ(layer->fImage.buffer.width, 240);
    EXPECT_EQ(toolbar->fFrame.right, 239);
    EXPECT_EQ(corner->fFrame.left, 220);
    EXPECT_EQ(corner->fFrame.top, 130);
}

TEST_F(LayerViewTest, PresentingALowerLayerNeverChangesPixelsInsideAnUpperLayersFrame)
{
    QV_Layer* bottom = AddFullLayer();
    auto* menu = new QV_Layer(0);
    menu->ResizeTo(50, 40);
    menu->MoveTo(60, 30);
    // Painted before the layer is added, because AddLayer puts it on the screen: the pixel at
    // 60,30 is read with no flush in between.
    FillRaster(menu->fImage.buffer, { 0, 200, 0, 255 });
    fWindow->AddLayer(menu);
    ASSERT_EQ(ScreenPixel(5, 5), Argb(WindowBackground));
    ASSERT_EQ(ScreenPixel(60, 30), 0xFF00C800u);

    FillRaster(bottom->fImage.buffer, { 0, 0, 220, 255 });
    // The lower layer flushes its whole area, including what lies under the menu, whose part has
    // to be left out.
    bottom->Flush();
    for (int32_t y = 0; y < 150; y += 3) {
        for (int32_t x = 0; x < 200; x += 3) {
            // The menu is 50 by 40 at 60,30, so it covers 60 to 109 across and 30 to 69 down.
            bool inMenu = x >= 60 && x <= 109 && y >= 30 && y <= 69;
            ASSERT_EQ(ScreenPixel(x, y), inMenu ? 0xFF00C800u : 0xFF0000DCu) << x << "," << y;
        }
    }
    // The menu's edges are inclusive.
    EXPECT_EQ(ScreenPixel(109, 69), 0xFF00C800u);
    EXPECT_EQ(ScreenPixel(110, 69), 0xFF0000DCu);

    // Once the menu is gone, the window shows the bottom layer there again.
    fWindow->RemoveLayer(menu);
    // No flush is asked for: removing the layer refreshes the area it covered. The removed layer
    // belongs to the test again, which deletes it.
    EXPECT_EQ(ScreenPixel(80, 50), 0xFF0000DCu);
    delete menu;
}

// A picture put into a layer pushes only the parts that differ from what the layer shows there,
// and nothing when it shows it already; what a held stretch flushes (a frame of playback: the
// canvas and a field) reaches the screen in one push.
TEST_F(LayerViewTest, PuttingAPicturePushesOnlyWhatChanged)
{
    QV_Layer* layer = AddFullLayer();
    PlatWindow* hwnd = fWindow->fHwnd;
    // Gives the rectangles of the latest push as text with inclusive edges, so a failed comparison
    // prints readable values.
    auto pushed = [hwnd] {
        std::vector<std::string> rects;
        for (const PlatRect& r : PlatWindowLastPush(hwnd))
            rects.push_back(std::to_string(r.left) + "," + std::to_string(r.top) + "-"
                + std::to_string(r.right) + "," + std::to_string(r.bottom));
        return rects;
    };
    QV_PlatformImage picture;
    ASSERT_EQ(picture.Create(150, 100, 32), 0);
    FillRaster(picture.buffer, { 0, 0, 220, 255 });
    // Showing the window and layer may have pushed already, so later counts are taken relative to
    // this one.
    const uint64_t start = PlatWindowPushCount(hwnd);
    // 150 by 100 at 20,10 ends at 169,109; the pixel at 170,110 just outside still shows the
    // background.
    layer->PutImage(picture.buffer, 20, 10);
    EXPECT_EQ(PlatWindowPushCount(hwnd), start + 1);
    EXPECT_EQ(pushed(), std::vector<std::string> { "20,10-169,109" });
    EXPECT_EQ(ScreenPixel(20, 10), 0xFF0000DCu);
    EXPECT_EQ(ScreenPixel(169, 109), 0xFF0000DCu);
    EXPECT_EQ(ScreenPixel(170, 110), Argb(WindowBackground));

    layer->PutImage(picture.buffer, 20, 10);
    EXPECT_EQ(PlatWindowPushCount(hwnd), start + 1) << "the layer shows that picture already";

    // One pixel changes: the tile around it alone is pushed.
    uint8_t* red = picture.buffer.pixels + 50 * picture.buffer.rowBytes + 100 * 4 + 2;
    *red = 255;
    // The changed byte is red in column 100, row 50 of the picture, which is 120,60 on the screen.
    // Tiles are 64 by 32 and counted from the picture's corner, so this one spans 64 to 127 and 32
    // to 63 there, or 84,42 to 147,73 in the window.
    layer->PutImage(picture.buffer, 20, 10);
    EXPECT_EQ(PlatWindowPushCount(hwnd), start + 2);
    EXPECT_EQ(pushed(), std::vector<std::string> { "84,42-147,73" });
    EXPECT_EQ(ScreenPixel(120, 60), 0xFFFF00DCu);
    EXPECT_EQ(ScreenPixel(121, 60), 0xFF0000DCu);

    {
        // While this object lives, presents are gathered and the push count stands still. Its
        // destructor sends them, so the inner block must end before the count is checked again.
        QV_HeldPresents held(fWindow);
        *red = 0;
        layer->PutImage(picture.buffer, 20, 10);
        layer->FlushRect(180, 120, 189, 129);
        EXPECT_EQ(PlatWindowPushCount(hwnd), start + 2);
    }
    EXPECT_EQ(PlatWindowPushCount(hwnd), start + 3);
    // The two areas stay separate rectangles in one push and aren't merged into a larger one that
    // would cover unchanged pixels.
    EXPECT_EQ(pushed(), (std::vector<std::string> { "84,42-147,73", "180,120-189,129" }));
    EXPECT_EQ(ScreenPixel(120, 60), 0xFF0000DCu);
}

TEST_F(LayerViewTest, AViewDrawsOnlyItsVisiblePartFromItsOwnOrigin)
{
    QV_Layer* layer = AddFullLayer();
    auto* parent = new Passive(20, 20, 69, 69);
    auto* child = new Passive(-10, -5, 19, 14); // its top-left corner hangs outside the parent
    parent->AddChild(child);
    layer->AddView(parent);
    // Black everywhere, so a byte of 255 afterwards can come only from the fill below.
    FillRaster(layer->fImage.buffer, { 0, 0, 0, 255 });

    QV_Graphics* graphics = child->GetGraphics();
    ASSERT_NE(graphics, nullptr);
    // The child is 30 by 20, but 10 columns and 5 rows hang over the parent's edge, which leaves
    // 20 by 15.
    EXPECT_EQ(graphics->Width(), 20);
    EXPECT_EQ(graphics->Height(), 15);
    // The pan keeps drawing in the view's own coordinates: its point 10,5 lands on 0,0 of the
    // graphics, the first visible pixel. Without it the view's picture would shift as soon as part
    // of it was cut off.
    EXPECT_EQ(graphics->fPanX, -10);
    EXPECT_EQ(graphics->fPanY, -5);
    graphics->SetColor(255, 255, 255);
    graphics->FillRect(0, 0, 29, 19); // the whole view
    graphics->EndDraw();

    const QV_PixelBuffer& image = layer->fImage.buffer;
    // Looks at the first of a pixel's four bytes, which is enough to tell black from white.
    auto white = [&image](int32_t x, int32_t y) { return image.pixels[y * image.rowBytes + x * 4] == 255; };
    // Only the visible part, (20, 20) to (39, 34) of the layer, was painted.
    EXPECT_TRUE(white(20, 20));
    EXPECT_TRUE(white(39, 34));
    EXPECT_FALSE(white(19, 20));
    EXPECT_FALSE(white(20, 19));
    EXPECT_FALSE(white(40, 20));
    EXPECT_FALSE(white(20, 35));

    // Lies wholly in the hidden 10 columns and 5 rows, so nothing is left after clipping and the
    // result is false.
    QV_Rect hidden = { 0, 0, 5, 3 };
    EXPECT_FALSE(child->ClipToVisible(hidden));
}

TEST_F(LayerViewTest, MessagesClimbToTheWindowWhenNobodyOnTheWayActs)
{
    QV_Layer* layer = AddFullLayer();
    auto* outer = new Passive(0, 0, 99, 99);
    auto* middle = new Passive(0, 0, 49, 49);
    auto* inner = new Passive(0, 0, 9, 9);
    middle->AddChild(inner);
    outer->AddChild(middle);
    layer->AddView(outer);
    // Goes through inner, middle, outer and the layer before it reaches the window. It is there
    // when the call returns, with no pump needed, and arrives once.
    inner->PostMessage(5);
    EXPECT_EQ(fWindow->received, (std::vector<int32_t> { 5 }));
}

TEST_F(LayerViewTest, PreferredSizesAndLayoutToTheOnlyChild)
{
    // The first size a view gets becomes its preferred size. A later ResizeTo changes the frame
    // and leaves that size at 100, while ResetSize replaces it.
    Passive view(0, 0, 99, 19);
    EXPECT_EQ(view.PreferredSize().x, 100);
    EXPECT_EQ(view.PreferredSize().y, 20);
    view.ResizeTo(50, 10);
    EXPECT_EQ(view.PreferredSize().x, 100);
    view.ResetSize(50, 10);
    EXPECT_EQ(view.PreferredSize().x, 50);
    EXPECT_EQ(view.PreferredSize().y, 10);

    QV_Layer* layer = AddFullLayer();
    auto* only = new Passive(30, 30, 109, 69);
    layer->AddView(only);
    // The layer shrinks to its one view, 30 to 109 by 30 to 69 or 80 by 40, and the view moves to
    // the layer's corner; the right and bottom edges are therefore 79 and 39.
    layer->Layout();
    EXPECT_EQ(layer->Frame().right, 79);
    EXPECT_EQ(layer->Frame().bottom, 39);
    EXPECT_EQ(only->fFrame.left, 0);
}

namespace {

// Keeps the codes of messages that reach the application, the last stop on the way up.
class ListeningApp : public QV_App {
public:
    void HandleMessage(QV_Message* message) override { received.push_back(message->fWhat); }
    std::vector<int32_t> received;
};

} // namespace

TEST_F(LayerViewTest, AWindowWithoutParentHandsMessagesToTheApplication)
{
    // Constructing it is enough to make it the receiver; the test doesn't register it anywhere.
    // Declared first, it outlives the window that sends to it.
    ListeningApp app;
    // A plain QV_Wnd, since ProbeWindow would keep the message to itself. With no parent window,
    // the base hands the message to the application.
    auto* window = new QV_Wnd(kNormalWindow, "plain", false, nullptr, 0, 0, 49, 49);
    auto* layer = new QV_Layer(0);
    auto* view = new Passive(0, 0, 9, 9);
    layer->AddView(view);
    window->AddLayer(layer);
    view->PostMessage(42);
    EXPECT_EQ(app.received, (std::vector<int32_t> { 42 }));
    PlatWindowDestroy(window->fHwnd); // deletes the window and its layer
}
