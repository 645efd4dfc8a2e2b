// Posing a rig in the real program: the artwork bound to the bones follows them while the mouse
// is still down, not only once the frame changes.
#include <cmath>
#include <filesystem>
#include <string>

#include "celvane_session.h"

namespace {

const char* kTitle = "Stick Kid.celv - Celvane";
const char* kSkin = "246,204,160";

class PosingScenarios : public CelvaneSession {
protected:
    // Screen pixels of a document position: the square document's frame guide spans -1 to 1.
    int X(double x) const { return int(std::lround(fCentreX + x * fScale)); }
    int Y(double y) const { return int(std::lround(fCentreY - y * fScale)); }
    void MoveTo(double x, double y)
    {
        RunProgram({ "xdotool", "mousemove", "--sync", std::to_string(X(x)), std::to_string(Y(y)) }, "", nullptr);
    }

    double fCentreX = 0, fCentreY = 0, fScale = 1;
};

// The library's Stick Kid at frame 36, after its wave: Manipulate Bones takes the right arm and
// pulls it up. The hand, a skin-coloured disc about (0.51, -0.15) at rest, leaves its place
// while the button is still held, and stays away after the release.
TEST_F(PosingScenarios, BoundArtworkFollowsManipulateBonesDuringTheDrag)
{
    const std::filesystem::path library
        = std::filesystem::path(CELVANE_APP).parent_path() / "Library" / "Characters" / "Stick Kid.celv";
    const std::string document = fRoot.File("Stick Kid.celv");
    std::filesystem::copy_file(library, document);
    Start({ document });
    ASSERT_TRUE(WaitForTitle(kTitle)) << Output();
    ScreenBox window;
    ASSERT_TRUE(WindowBox(kTitle, window));
    std::string shot;
    const ScreenBox frame = WaitForFrameGuide("start", shot);
    ASSERT_GT(frame.width, 200) << "no frame guides on the canvas";
    fCentreX = frame.x + frame.width / 2.0;
    fCentreY = frame.y + frame.height / 2.0;
    fScale = frame.height / 2.0;

    Focus(kTitle);
    ASSERT_EQ(RunProgram({ "xdotool", "key", "--delay", "40", "--repeat", "36", "Right" }, "", nullptr), 0);
    ASSERT_EQ(MarkerSettlesAt(36, window, "frame-36"), 36);
    const double handX = 0.51, handY = -0.19;
    ASSERT_EQ(SettledPixel("hand", X(handX), Y(handY), kSkin), kSkin) << "the hand is not where the test looks";

    KeysTo(kTitle, "m");
    // On the arm bone, two thirds of the way from the shoulder (0.2, 0.25) to its tip.
    MoveTo(0.4, -0.02);
    RunProgram({ "xdotool", "mousedown", "1" }, "", nullptr);
    for (int step = 1; step <= 8; step++) {
        MoveTo(0.4 + 0.15 * step / 8.0, -0.02 + 0.5 * step / 8.0);
        usleep(40000);
    }
    const auto moved = [&](const std::string& seen) { return PixelText(seen, X(handX), Y(handY)) != kSkin; };
    const std::string held = ShotWhen("held", moved);
    EXPECT_TRUE(moved(held)) << "the hand stayed put while the bone was dragged";
    RunProgram({ "xdotool", "mouseup", "1" }, "", nullptr);
    const std::string released = ShotWhen("released", moved);
    EXPECT_TRUE(moved(released)) << "the hand is back at rest after the release";
    EXPECT_TRUE(SaveBy(kTitle, "ctrl+s", document)) << "the posed document was not saved";
    EXPECT_EQ(Quit(kTitle), 0) << Output();
}

} // namespace
