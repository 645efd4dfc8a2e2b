// The canvas as a user meets it: the frame guides round the document, a right drag that pans,
// View > Reset, and the wheel.
#include <cmath>
#include <cstdio>
#include <functional>

#include "celvane_session.h"

namespace {

const char* kUntitled = "Untitled.celv - Celvane";

class CanvasScenarios : public CelvaneSession {
protected:
    // The bounding box (screen pixels) of the frame guides' colour inside the window; width 0
    // when none shows.
    ScreenBox GuideBox(const ScreenBox& window)
    {
        const std::string shot = Screenshot("guides");
        RunProgram({ "convert", shot, "-crop",
                       std::to_string(window.width) + "x" + std::to_string(window.height) + "+"
                           + std::to_string(window.x) + "+" + std::to_string(window.y),
                       "+repage", "-fill", "black", "+opaque", "rgb(152,152,203)", "-format", "%@", "info:" },
            fRoot.File("box.txt"), nullptr);
        ScreenBox box;
        if (std::sscanf(fRoot.Get("box.txt").c_str(), "%dx%d+%d+%d", &box.width, &box.height, &box.x, &box.y) != 4)
            return ScreenBox {};
        box.x += window.x;
        box.y += window.y;
        // A trim that finds nothing answers a 1 x 1 box.
        return box.width > 1 ? box : ScreenBox {};
    }
    // Once the guides' box is as judged (or the time is up): the last box seen. What shows
    // between (a pan drawn part of the way, a menu over the guides) is passed over.
    ScreenBox GuideBoxWhen(const ScreenBox& window, const std::function<bool(const ScreenBox&)>& judged)
    {
        ScreenBox box;
        WaitUntil([&] { return judged(box = GuideBox(window)); });
        return box;
    }
    // Once the window has settled: the same box on three looks in a row.
    ScreenBox SettledGuideBox(const ScreenBox& window)
    {
        ScreenBox box = GuideBox(window);
        int same = 0;
        WaitUntil([&] {
            const ScreenBox next = GuideBox(window);
            same = next.x == box.x && next.y == box.y && next.width == box.width && next.height == box.height ? same + 1 : 0;
            box = next;
            return same >= 2;
        }, kPatienceMs, 300);
        return box;
    }
};

// The frame guides stand round the document, in its proportions.
TEST_F(CanvasScenarios, FrameGuidesSurroundTheDocument)
{
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    ScreenBox window;
    ASSERT_TRUE(WindowBox(kUntitled, window));
    const ScreenBox guides = SettledGuideBox(window);
    ASSERT_GT(guides.width, 100) << Output();
    // Lines three pixels wide round a 720 x 534 frame.
    EXPECT_NEAR(double(guides.width - 3) / double(guides.height - 3), 720.0 / 534.0, 0.02);
    const std::string shot = Screenshot("frame");
    EXPECT_EQ(PixelText(shot, guides.x + guides.width / 2, guides.y + 1), "152,152,203");
    EXPECT_EQ(PixelText(shot, guides.x + 1, guides.y + guides.height / 2), "152,152,203");
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
}

// S10: a right drag pans, View > Reset fits again, the wheel zooms about the middle.
TEST_F(CanvasScenarios, RightDragResetAndWheel)
{
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    ScreenBox window;
    ASSERT_TRUE(WindowBox(kUntitled, window));
    const ScreenBox fitted = SettledGuideBox(window);
    ASSERT_GT(fitted.width, 100) << Output();
    const int cx = fitted.x + fitted.width / 2;
    const int cy = fitted.y + fitted.height / 2;

    Mouse({ "mousemove", "--sync", std::to_string(cx), std::to_string(cy) });
    Mouse({ "mousedown", "3" });
    for (int step = 1; step <= 5; ++step)
        Mouse({ "mousemove", "--sync", std::to_string(cx + 20 * step), std::to_string(cy) });
    Mouse({ "mouseup", "3" });
    const ScreenBox panned = GuideBoxWhen(window, [&](const ScreenBox& b) { return b.x - fitted.x == 100; });
    EXPECT_EQ(panned.x - fitted.x, 100);
    EXPECT_EQ(panned.y, fitted.y);

    // View > Reset, once the menu shows.
    ChooseMenuItem(window, 6, 0);
    const ScreenBox reset = GuideBoxWhen(window, [&](const ScreenBox& b) {
        return b.x == fitted.x && b.y == fitted.y && b.width == fitted.width && b.height == fitted.height;
    });
    EXPECT_EQ(reset.x, fitted.x);
    EXPECT_EQ(reset.width, fitted.width);

    // The wheel away from the user shrinks the frame to 0.8, towards grows it 1.2 times.
    const auto near = [](int size, double want) { return std::abs(double(size - 3) - want) <= 2.0; };
    Mouse({ "mousemove", "--sync", std::to_string(cx), std::to_string(cy), "click", "4" });
    const ScreenBox smaller = GuideBoxWhen(window, [&](const ScreenBox& b) {
        return near(b.width, 0.8 * (fitted.width - 3)) && near(b.height, 0.8 * (fitted.height - 3));
    });
    EXPECT_NEAR(smaller.width - 3, 0.8 * (fitted.width - 3), 2.0);
    EXPECT_NEAR(smaller.height - 3, 0.8 * (fitted.height - 3), 2.0);
    Mouse({ "click", "5" });
    const ScreenBox larger = GuideBoxWhen(window, [&](const ScreenBox& b) {
        return near(b.width, 1.2 * (smaller.width - 3)) && near(b.height, 1.2 * (smaller.height - 3));
    });
    EXPECT_NEAR(larger.width - 3, 1.2 * (smaller.width - 3), 2.0);
    EXPECT_NEAR(larger.height - 3, 1.2 * (smaller.height - 3), 2.0);
    EXPECT_EQ(Quit(kUntitled), 0) << Output();
}

} // namespace
