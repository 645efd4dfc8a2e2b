// Base and animated widgets, layouts, buttons, boxes and texts.
#include <gtest/gtest.h>

#include "interface_colors.h"
#include "qv_base_widget.h"
#include "qv_box.h"
#include "qv_button.h"
#include "qv_dynamic_text.h"
#include "qv_layout_view.h"
#include "qv_static_text.h"
#include "interface_fonts.h"
#include "qv_dc.h"
#include "qv_font.h"
#include "widget_test_support.h"

namespace {

using WidgetsTest = WidgetTest;

// A square that paints itself a colour; it counts its frames.
class Swatch : public QV_AnimatedWidget {
public:
    Swatch()
        : QV_AnimatedWidget(FOLLOW_LEFT | FOLLOW_TOP, true, 20, true)
    {
        ResizeTo(20, 20);
    }
    void DrawWidget(QV_Graphics* graphics) override
    {
        graphics->SetColor(fRed, 0, 0);
        // The fill leaves a rim of five pixels unpainted. Placed at (10, 10), the square covers
        // layer pixel (20, 20), while (11, 11) lies in the rim and shows the background.
        graphics->FillRect(5, 5, 14, 14);
    }
    // Keeps the frame numbers in order, so a test can check that counting starts at 0 and goes up
    // by one.
    void Tick(QV_Graphics*, int32_t frame, float, float) override { frames.push_back(frame); }
    uint8_t fRed = 255;
    std::vector<int32_t> frames;
};

// A bare view of a given size, so the expected layout positions can be worked out by hand.
class Sized : public QV_View {
public:
    Sized(int32_t width, int32_t height)
        : QV_View(FOLLOW_LEFT | FOLLOW_TOP)
    {
        ResizeTo(width, height);
    }
};

} // namespace

TEST_F(WidgetsTest, MetricsFollowTheWidgetFontsAscent)
{
    ASSERT_EQ(gWidgetFont->Ascent(), 11);
    EXPECT_EQ(ScaledMetric20(), 20);
    EXPECT_EQ(ScaledMetric6(), 6);
    EXPECT_EQ(ScaledMetric3(), 3);
    gWidgetFont = gLargeFonts[0];
    ASSERT_EQ(gWidgetFont->Ascent(), 13);
    // The expected values fit scaling by the ascent over 11, rounded to the nearest: 20 * 13 / 11
    // = 23.6 gives 24, and 30 * 13 / 11 = 35.45 gives 35.
    EXPECT_EQ(ScaledMetric20(), 24);
    EXPECT_EQ(ScaledMetric30(), 35);
    // The font pointer is global, so it goes back to a normal font before the teardown deletes the
    // fonts.
    gWidgetFont = gNormalFonts[0];
}

TEST_F(WidgetsTest, AWidgetRedrawsOverItsBackgroundCopyAndTicksWhileAttached)
{
    MakeLayer();
    auto* swatch = Place(new Swatch);
    // Nothing here starts the animation by hand: adding the widget to a layer in a window is
    // enough.
    EXPECT_TRUE(swatch->fRunning);
    EXPECT_EQ(Pixel(20, 20), 0xFF0000u);
    // The parent's pixels under the widget change, but the widget's own
    // redraw erases with the copy taken at the last full repaint.
    const uint32_t background = Pixel(11, 11);
    swatch->fRed = 0;
    swatch->Redraw(true);
    EXPECT_EQ(Pixel(20, 20), 0x000000u);
    EXPECT_EQ(Pixel(11, 11), background);
    // Frames are run directly instead of waiting for a timer, so exactly two are recorded.
    swatch->RunFrame();
    swatch->RunFrame();
    EXPECT_EQ(swatch->frames, (std::vector<int32_t> { 0, 1 }));

    // Everything it posts, ticks included, goes to its target instead.
    CatchingLayer target(10, 10);
    swatch->fMsgTarget = &target;
    swatch->PostMessage(MSG_TICK);
    // Still two frames: the tick was caught by the target's HandleMessage and never reached the
    // swatch's own Tick.
    EXPECT_EQ(swatch->frames.size(), 2u);
    EXPECT_EQ(gPosted, std::vector<int32_t> { MSG_TICK });

    swatch->Detached();
    EXPECT_FALSE(swatch->fRunning);
    fLayer->RemoveView(swatch);
    // Without a window nothing starts.
    swatch->StartAnimation();
    EXPECT_FALSE(swatch->fRunning);
    // Once removed from the layer, the swatch belongs to the test. It is deleted while its target,
    // a local, still exists.
    delete swatch;
}

TEST_F(WidgetsTest, LayoutRowsColumnsPaddingAndGroups)
{
    QV_LayoutView row(false, 8, 8, 8);
    auto* first = new Sized(50, 20);
    row.AddChild(first);
    row.AddChild(new Sized(30, 40));
    // Margins and the gap are 8 each: 8 + 50 + 8 + 30 + 8 = 104 across, and 8 + 40 + 8 = 56 down
    // for the tallest child.
    EXPECT_EQ(row.PreferredSize().x, 104);
    EXPECT_EQ(row.PreferredSize().y, 56);
    row.Layout();
    EXPECT_EQ(first->fFrame.left, 8);
    // The shorter child is centred in the row: 8 + (40 - 20) / 2 = 18.
    EXPECT_EQ(first->fFrame.top, 18);

    QV_LayoutView column(true, 0, 0, 0);
    column.PushH();
    column.AddPadding(8);
    column.Pop();
    column.PushV();
    column.AddPadding(8);
    column.Pop();
    column.Indent();
    auto* indented = new Sized(10, 10);
    column.AddChild(indented, ALIGN_LEFT);
    column.Unindent();
    auto* wide = new Sized(60, 10);
    column.AddChild(wide, ALIGN_LEFT);
    auto* filled = new Sized(10, 10);
    column.AddChild(filled, ALIGN_FILL);
    column.Layout();
    // The casts hold because the first two children are the groups opened by PushH and PushV. Each
    // group's only child is its padding, which takes up 8 along the group's direction and 1 across
    // it.
    const QV_Point rowPad = static_cast<QV_LayoutView*>(column.fChildren[0])->fChildren[0]->Size();
    const QV_Point columnPad = static_cast<QV_LayoutView*>(column.fChildren[1])->fChildren[0]->Size();
    EXPECT_EQ(rowPad.x, 8);
    EXPECT_EQ(rowPad.y, 1);
    EXPECT_EQ(columnPad.x, 1);
    EXPECT_EQ(columnPad.y, 8);
    EXPECT_EQ(indented->fFrame.left, 16);
    // ALIGN_FILL stretches the child from 10 to the column's width, set by the widest child at 60.
    EXPECT_EQ(filled->Size().x, 60);

    // Seventeen pushes open sixteen groups; pops past the last are refused.
    QV_LayoutView deep(true, 0, 0, 0);
    int opened = 0;
    for (int i = 0; i < 17; ++i)
        opened += deep.Push(false, ALIGN_LEFT, 0, 0, 0) ? 1 : 0;
    EXPECT_EQ(opened, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(deep.Pop());
    EXPECT_FALSE(deep.Pop());
    // A depth of -1 means no group is open, and the refused pop leaves it there.
    EXPECT_EQ(deep.fDepth, -1);
    QV_LayoutView empty(false, 0, 0, 0);
    empty.ResizeTo(33, 7);
    // With no children to measure, the layout gives its current size as the preferred one.
    EXPECT_EQ(empty.PreferredSize().x, 33);
}

TEST_F(WidgetsTest, ButtonsSizeThemselvesPostOnReleaseInsideAndToggle)
{
    MakeLayer();
    const std::string thirty = TextOfWidth(gMenuFont, 30);
    const std::string sixty = TextOfWidth(gMenuFont, 60);
    // TextOfWidth returns an empty string when no repeated character fits the width exactly, and
    // the sizes below would then mean nothing.
    ASSERT_FALSE(thirty.empty());
    ASSERT_FALSE(sixty.empty());
    EXPECT_EQ(QV_Button(thirty.c_str(), 1, 64, false, 3).Size().x, 64);
    // The label needs its width plus 16, and 64 is the minimum: 30 + 16 = 46 stays at 64, while 60
    // + 16 = 76 widens the button.
    EXPECT_EQ(QV_Button(sixty.c_str(), 1, 64, false, 3).Size().x, 76);
    EXPECT_EQ(QV_Button("OK", 1, 64, true, 3).Size().y, 24);

    auto* button = Place(new QV_Button("Go", 5, 64, false, 3), 20, 20);
    button->RouteMouseDown(5, 5, 1, 0, nullptr);
    // Positions are relative to the button, so x = 200 is far past its right edge and the release
    // there must not count as a click.
    button->RouteMouseMoved(200, 5, 0, nullptr);
    button->RouteMouseUp(200, 5, 1, 0, nullptr);
    EXPECT_TRUE(gPosted.empty());
    EXPECT_FALSE(button->fPressed);
    button->RouteMouseDown(5, 5, 1, 0, nullptr);
    button->RouteMouseUp(5, 5, 1, 0, nullptr);
    EXPECT_EQ(gPosted, std::vector<int32_t> { 5 });

    // A toggle that is on looks sunken (the darker end at the top); held, it
    // looks raised; released inside it is off and raised.
    auto* toggle = Place(new QV_Button("T", 6, 64, false, 3), 20, 60);
    toggle->fToggle = true;
    toggle->SetValue(true);
    // Samples the middle of the 64-pixel width, three rows below the top edge, in layer
    // coordinates.
    const auto topFace = [&] { return Pixel(20 + 32, 60 + 3); };
    const uint32_t sunken = topFace();
    toggle->RouteMouseDown(5, 5, 1, 0, nullptr);
    const uint32_t held = topFace();
    EXPECT_NE(held, sunken);
    toggle->RouteMouseUp(5, 5, 1, 0, nullptr);
    EXPECT_FALSE(toggle->Value());
    EXPECT_EQ(topFace(), held);
    // Only the last entry is checked, because the 5 from the earlier click is still in the list.
    EXPECT_EQ(gPosted.back(), 6);

    // Disabled: no presses, no posts.
    gPosted.clear();
    button->Enable(false);
    button->RouteMouseDown(5, 5, 1, 0, nullptr);
    button->RouteMouseUp(5, 5, 1, 0, nullptr);
    EXPECT_TRUE(gPosted.empty());
    auto* shortButton = Place(new QV_ShortButton("S", 9), 20, 100);
    EXPECT_EQ(shortButton->Size().y, 20);
    shortButton->RouteMouseDown(2, 2, 1, 0, nullptr);
    shortButton->RouteMouseUp(2, 2, 1, 0, nullptr);
    EXPECT_EQ(gPosted, std::vector<int32_t> { 9 });
}

TEST_F(WidgetsTest, AButtonWhoseClickClosesItsWindowIsNotTouchedAfterwards)
{
    class ClosingLayer : public QV_Layer {
    public:
        ClosingLayer()
            : QV_Layer(FOLLOW_LEFT | FOLLOW_TOP)
        {
            ResizeTo(200, 100);
        }
        // Runs while the button is still inside its RouteMouseUp. The fWindow here is the layer's
        // own member, not the fixture's.
        void HandleMessage(QV_Message*) override { PlatWindowDestroy(fWindow->fHwnd); }
    };
    // Made directly and not through MakeLayer, so the fixture's fWindow stays null and the
    // teardown does not destroy this window a second time.
    QV_Wnd* window = MakeWindow(0, nullptr, 100, 100, 200, 100, false);
    // The id is taken while the window exists, since the pointer must not be used once the click
    // has closed it.
    const uint32_t id = IdOf(window);
    auto* layer = new ClosingLayer;
    auto* button = new QV_Button("Close", 1, 64, false, 3);
    layer->AddView(button);
    window->AddLayer(layer);
    button->RouteMouseDown(2, 2, 1, 0, nullptr);
    button->RouteMouseUp(2, 2, 1, 0, nullptr);
    PumpPending();
    EXPECT_FALSE(Alive(id));
}

TEST_F(WidgetsTest, BoxesTextsAndDynamicTexts)
{
    MakeLayer();
    const int32_t t = gMenuFont->Ascent();
    QV_Box lone("Title");
    const int32_t titleWidth = gMenuFont->StringWidth("Title");
    EXPECT_EQ(lone.PreferredSize().x, titleWidth + 16);
    EXPECT_EQ(lone.PreferredSize().y, t + 16);
    auto* box = new QV_Box("Group");
    // This layout has no margins of its own, so every offset measured below comes from the box: 8
    // at the sides and bottom, and the title's ascent plus 8 at the top.
    auto* inner = new QV_LayoutView(true, 0, 0, 0);
    inner->AddChild(new Sized(100, 40));
    box->AddChild(inner);
    box->Layout();
    EXPECT_EQ(box->Size().x, 116);
    EXPECT_EQ(box->Size().y, 40 + t + 16);
    EXPECT_EQ(inner->fFrame.left, 8);
    EXPECT_EQ(inner->fFrame.top, t + 8);
    Place(box, 10, 10);

    auto* label = Place(new QV_StaticText("Name"), 10, 150);
    EXPECT_EQ(label->Size().x, gWidgetFont->StringWidth("Name") + 4);
    EXPECT_EQ(label->Size().y, 20);

    auto* dynamic = Place(new QV_DynamicText("x", 100, QV_DynamicText::kAlignLeft), 10, 200);
    EXPECT_EQ(dynamic->Size().x, 100);
    dynamic->SetValue(int32_t(42));
    EXPECT_STREQ(dynamic->fText.CString(), "42");
    dynamic->SetValue(3.14159f);
    EXPECT_STREQ(dynamic->fText.CString(), "3.14");
    // Disabled, the text takes the disabled colour.
    dynamic->SetValue("MMMM");
    dynamic->Enable(false);
    bool disabledColour = false;
    // Packed in the same order as Pixel returns, so the two can be compared directly.
    const uint32_t wanted = uint32_t(DisabledText.r) << 16 | uint32_t(DisabledText.g) << 8 | DisabledText.b;
    for (int32_t x = 10; x < 60; ++x) {
        for (int32_t y = 200; y < 220; ++y)
            disabledColour = disabledColour || Pixel(x, y) == wanted;
    }
    // One exact match is enough, since smoothed glyph edges may blend with the background.
    EXPECT_TRUE(disabledColour);
}

// A label wider than the screen (a path of 3,000 bytes without a space) wraps within it, broken
// after its separators, every character kept; given fewer lines than it needs, it shows its
// beginning and its end.
TEST_F(WidgetsTest, ALabelWiderThanTheScreenWrapsWithEveryCharacterKept)
{
    std::string path;
    // Each part has its own letter and number, so a piece of the path is found in one place only.
    // Fifteen parts make 3,050 bytes.
    for (int i = 0; path.size() < 2975; i++)
        path += "/" + std::string(200, char('a' + i % 26)) + "-" + std::to_string(i);
    auto* label = new QV_StaticText(path.c_str());
    const QV_Rect screen = UsableScreenRect();
    // The right edge is inclusive, hence the + 1.
    EXPECT_LE(label->Size().x, screen.right - screen.left + 1);
    std::vector<QV_String> lines = label->Lines();
    ASSERT_GT(lines.size(), 10u);
    std::string joined;
    for (const QV_String& line : lines) {
        // The label is 4 pixels wider than its text, so a line has that much less room.
        EXPECT_LE(gWidgetFont->StringWidth(line.CString()), label->Size().x - 4) << line.CString();
        joined += line.CString();
    }
    EXPECT_EQ(joined, path);
    EXPECT_EQ(std::string(lines[1].CString()).back(), '/') << "not broken after a separator";

    label->LimitWidth(400, 5);
    lines = label->Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_STREQ(lines[2].CString(), "...");
    // Searching from the end and landing at size minus length proves the last line is the path's
    // true ending. The next check does the same for the beginning.
    EXPECT_EQ(path.rfind(lines[4].CString()), path.size() - lines[4].Length());
    EXPECT_EQ(path.find(lines[0].CString()), 0u);
    // The label was never added to a layer, so the test has to delete it.
    delete label;

    // Short labels stay on one line.
    QV_StaticText name("Name");
    EXPECT_EQ(name.Lines().size(), 1u);
}
