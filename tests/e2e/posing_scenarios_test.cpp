// Posing a rig in the real program: the artwork bound to the bones follows them while the mouse
// is still down, not only once the frame changes; a layer the posed bones carry goes where
// Transform Layer drops it, and stays there; and Alt with Rotate Layer tilts such a layer inside
// a turned group by the drag as drawn.
#include <cmath>
#include <filesystem>
#include <string>

#include "../lib_vorn/tools/read_document.h"
#include "bonelayer.h"
#include "celvane_session.h"
#include "m_bone.h"
#include "m_skeleton.h"
#include "grouplayer.h"
#include "red_square.h"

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

    // Starts the program on the document and reads where the canvas shows the frame: its window
    // and the first screenshot in which the frame guides stand. False, with the reason added to
    // the test's failures, where either is not seen.
    bool OpenAtTheFrameGuides(const char* title, const std::string& document, ScreenBox& window, std::string& shot)
    {
        Start({ document });
        if (!WaitForTitle(title)) {
            ADD_FAILURE() << Output();
            return false;
        }
        if (!WindowBox(title, window)) {
            ADD_FAILURE() << "no window " << title;
            return false;
        }
        fFrame = WaitForFrameGuide("start", shot);
        const ScreenBox& frame = fFrame;
        if (frame.width <= 200) {
            ADD_FAILURE() << "no frame guides on the canvas";
            return false;
        }
        fCentreX = frame.x + frame.width / 2.0;
        fCentreY = frame.y + frame.height / 2.0;
        fScale = frame.height / 2.0;
        return true;
    }

    ScreenBox fFrame {};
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
    ScreenBox window;
    std::string shot;
    ASSERT_TRUE(OpenAtTheFrameGuides(kTitle, document, window, shot));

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

// A 1920 x 1080 document: one bone from the frame's middle along x, at rest at frame 0 and
// turned about 37 degrees from frame 12 on, and a red rectangle in its layer "Box" whose points
// follow the bone. The rig is open in the Layers panel, its layer the row below it.
void WritePosedBox(const std::string& path)
{
    VornDoc doc;
    doc.SetShape(1920, 1080);
    doc.SetStartFrame(1);
    doc.SetEndFrame(48);
    auto* rig = new BoneLayer;
    rig->SetName("Rig");
    rig->Expand(true);
    M_Bone* bone = rig->Skeleton()->AddBone(0);
    bone->fAnimPos.SetValue(0, QV_Vector2 { 0, 0 });
    bone->fAnimAngle.SetValue(0, 0);
    bone->fAnimAngle.SetValue(12, 0.65f);
    bone->fAngle = 0;
    bone->fLength = 0.5f;
    rig->Skeleton()->UpdateBoneMatrix(-1);
    doc.AddLayer(rig);
    auto* box = new MeshLayer;
    box->SetName("Box");
    rig->AddLayer(box);
    doc.SetSelLayer(box);
    AddRedSquare(doc, box, QV_Vector2 { 0.1f, -0.15f }, QV_Vector2 { 0.5f, 0.15f });
    for (int32_t i = 0; i < box->Mesh()->GetNumPoints(); i++)
        box->Mesh()->GetPoint(i)->fParent = 0;
    doc.SetPath(path.c_str());
    EXPECT_EQ(doc.Save(""), 0);
}

bool Near(const ScreenBox& a, const ScreenBox& b, int dx, int dy, int slack)
{
    return std::abs(a.x + dx - b.x) <= slack && std::abs(a.y + dy - b.y) <= slack
        && std::abs(a.width - b.width) <= slack && std::abs(a.height - b.height) <= slack;
}

std::string Text(const ScreenBox& box)
{
    return std::to_string(box.width) + "x" + std::to_string(box.height) + "+" + std::to_string(box.x) + "+"
        + std::to_string(box.y);
}

// At frame 36 Transform Layer drags the posed rectangle 100 pixels down: it is drawn there at
// the release, after going to frame 35 and back, after Ctrl+Z and Ctrl+Shift+Z, and in the
// saved file's render.
TEST_F(PosingScenarios, ALayerThePosedBonesCarryStaysWhereTransformLayerDropsIt)
{
    const char* title = "box.celv - Celvane";
    const std::string document = fRoot.File("box.celv");
    WritePosedBox(document);
    ASSERT_EQ(RunProgram({ CELVANE_RENDER_FRAMES, document, "36", "36", fRoot.File("before.png") }, "", nullptr, 120000), 0);
    ScreenBox window;
    std::string shot;
    ASSERT_TRUE(OpenAtTheFrameGuides(title, document, window, shot));
    const ScreenBox frame = fFrame;
    const double pixelsPerUnit = fScale;

    // The rig's row is current as the document opens: a click on the row below makes Box current.
    const char* selectedRow = "rgb(114,121,184)";
    const ScreenBox rigRow = ColourBox(shot, selectedRow);
    ASSERT_GT(rigRow.width, 0) << "no selected row in the Layers panel";
    const int rowPitch = 22;
    Mouse({ "mousemove", "--sync", std::to_string(rigRow.x + 80), std::to_string(rigRow.y + rigRow.height / 2 + rowPitch),
        "click", "1" });
    const std::string boxCurrent
        = ShotWhen("box-current", [&](const std::string& seen) { return ColourBox(seen, selectedRow).y == rigRow.y + rowPitch; });
    ASSERT_EQ(ColourBox(boxCurrent, selectedRow).y, rigRow.y + rowPitch) << "Box did not become the current layer";

    Focus(title);
    ASSERT_EQ(RunProgram({ "xdotool", "key", "--delay", "40", "--repeat", "36", "Right" }, "", nullptr), 0);
    ASSERT_EQ(MarkerSettlesAt(36, window, "frame-36"), 36);
    // The red of the rectangle within the frame guide (the timeline's marker is red too).
    const auto redBox = [&](const std::string& picture) {
        const std::string crop = picture + "-frame.png";
        RunProgram({ "convert", picture, "-crop", Text(frame), "+repage", crop }, "", nullptr);
        ScreenBox box = ColourBox(crop, "rgb(255,0,0)");
        box.x += frame.x;
        box.y += frame.y;
        return box;
    };
    const auto settled = [&](const std::string& name, const std::function<bool(const ScreenBox&)>& holds) {
        ScreenBox seen;
        ShotWhen(name, [&](const std::string& picture) { return holds(seen = redBox(picture)); });
        return seen;
    };
    const ScreenBox posed = redBox(SteadyShot("posed", frame));
    ASSERT_GT(posed.width, 20) << "no red rectangle on the canvas";

    KeysTo(title, "e");
    const int x = posed.x + posed.width / 2, y = posed.y + posed.height / 2;
    Drag(x, y, x, y + 100, 5);
    const auto dropped = [&](const ScreenBox& box) { return Near(posed, box, 0, 100, 2); };
    const ScreenBox released = settled("released", dropped);
    EXPECT_TRUE(dropped(released)) << "at the release " << Text(released) << ", before " << Text(posed);
    KeysTo(title, "Left");
    ASSERT_EQ(MarkerSettlesAt(35, window, "frame-35"), 35);
    KeysTo(title, "Right");
    ASSERT_EQ(MarkerSettlesAt(36, window, "frame-36-again"), 36);
    const ScreenBox again = settled("again", dropped);
    EXPECT_TRUE(dropped(again)) << "back at frame 36 " << Text(again) << ", before " << Text(posed);
    KeysTo(title, "ctrl+z");
    const ScreenBox undone = settled("undone", [&](const ScreenBox& box) { return Near(posed, box, 0, 0, 2); });
    EXPECT_TRUE(Near(posed, undone, 0, 0, 2)) << "undone " << Text(undone);
    KeysTo(title, "ctrl+shift+z");
    const ScreenBox redone = settled("redone", dropped);
    EXPECT_TRUE(dropped(redone)) << "redone " << Text(redone) << ", before " << Text(posed);
    EXPECT_TRUE(SaveBy(title, "ctrl+s", document)) << "the document was not saved";
    EXPECT_EQ(Quit(title), 0) << Output();

    // The saved file renders the rectangle as far below as the canvas showed it, in the
    // document's pixels.
    ASSERT_EQ(RunProgram({ CELVANE_RENDER_FRAMES, document, "36", "36", fRoot.File("after.png") }, "", nullptr, 120000), 0);
    const auto rendered = [&](const std::string& name) {
        const std::string flat = fRoot.File(name + "-flat.png");
        RunProgram({ "convert", fRoot.File(name + "0036.png"), "-background", "white", "-flatten", flat }, "", nullptr);
        return ColourBox(flat, "rgb(255,0,0)");
    };
    const ScreenBox before = rendered("before");
    const ScreenBox after = rendered("after");
    ASSERT_GT(before.width, 20);
    const int down = int(std::lround(100 * 540 / pixelsPerUnit));
    EXPECT_TRUE(Near(before, after, 0, down, 1 + int(std::ceil(540 / pixelsPerUnit))))
        << "rendered " << Text(after) << ", before " << Text(before) << ", " << down << " pixels down expected";
}

// The posed rig of WritePosedBox inside "Stage", a group moved by (0.1, -0.05), scaled by 1.25
// and turned by 0.3: at frame 36 the rectangle's sides run 0.95 from the document's x axis, and
// a unit of its own is 1.25 of the document's. The layers are open in the Layers panel, Box two
// rows below the stage.
void WriteStagedBox(const std::string& path)
{
    WritePosedBox(path);
    std::unique_ptr<VornDoc> doc(ReadDocument(path.c_str()));
    ASSERT_NE(doc, nullptr);
    VornLayer* rig = doc->Layer(0);
    ASSERT_NE(rig, nullptr);
    doc->RemoveLayer(rig);
    auto* stage = new GroupLayer;
    stage->SetName("Stage");
    stage->Expand(true);
    stage->fTranslation.SetValue(0, QV_Vector3 { 0.1f, -0.05f, 0 });
    stage->fScale.SetValue(0, QV_Vector3 { 1.25f, 1.25f, 1 });
    stage->fRotationZ.SetValue(0, 0.3f);
    stage->AddLayer(rig);
    doc->AddLayer(stage);
    doc->SetPath(path.c_str());
    EXPECT_EQ(doc->Save(""), 0);
}

// At frame 36 Alt with Rotate Layer drags along the rectangle as drawn and a little across it:
// the saved tilt is half a turn for each of the rectangle's own units the drag ran along it
// (about Y) and across it (about X), as the window's whole pixels give them.
TEST_F(PosingScenarios, AltWithRotateLayerTiltsALayerInATurnedGroupByTheDragAsDrawn)
{
    const char* title = "staged.celv - Celvane";
    const std::string document = fRoot.File("staged.celv");
    WriteStagedBox(document);
    ScreenBox window;
    std::string shot;
    ASSERT_TRUE(OpenAtTheFrameGuides(title, document, window, shot));
    const ScreenBox frame = fFrame;

    const char* selectedRow = "rgb(114,121,184)";
    const ScreenBox stageRow = ColourBox(shot, selectedRow);
    ASSERT_GT(stageRow.width, 0) << "no selected row in the Layers panel";
    const int rowPitch = 22;
    Mouse({ "mousemove", "--sync", std::to_string(stageRow.x + 80),
        std::to_string(stageRow.y + stageRow.height / 2 + 2 * rowPitch), "click", "1" });
    const std::string boxCurrent = ShotWhen(
        "box-current", [&](const std::string& seen) { return ColourBox(seen, selectedRow).y == stageRow.y + 2 * rowPitch; });
    ASSERT_EQ(ColourBox(boxCurrent, selectedRow).y, stageRow.y + 2 * rowPitch) << "Box did not become the current layer";

    Focus(title);
    ASSERT_EQ(RunProgram({ "xdotool", "key", "--delay", "40", "--repeat", "36", "Right" }, "", nullptr), 0);
    ASSERT_EQ(MarkerSettlesAt(36, window, "frame-36"), 36);
    const std::string posed = SteadyShot("posed", frame);

    KeysTo(title, "4");
    // Points of the rectangle's own space (its rest place on the bone) as drawn.
    const double turn = 0.95, scale = 1.25;
    const auto drawnX = [&](double x, double y) { return X(0.1 + scale * (x * std::cos(turn) - y * std::sin(turn))); };
    const auto drawnY = [&](double x, double y) { return Y(-0.05 + scale * (x * std::sin(turn) + y * std::cos(turn))); };
    const int x0 = drawnX(0.35, 0), y0 = drawnY(0.35, 0), x1 = drawnX(0.65, 0.06), y1 = drawnY(0.65, 0.06);
    Mouse({ "keydown", "alt" });
    Drag(x0, y0, x1, y1, 6);
    Mouse({ "keyup", "alt" });
    const std::string tilted
        = ShotWhen("tilted", [&](const std::string& seen) { return BoxDiffers(posed, seen, frame) > 100; });
    EXPECT_GT(BoxDiffers(posed, tilted, frame), 100) << "the canvas still shows the rectangle untilted";
    EXPECT_TRUE(SaveBy(title, "ctrl+s", document)) << "the document was not saved";
    EXPECT_EQ(Quit(title), 0) << Output();

    // The drag in document units, then along and across the rectangle in its own units.
    const double dx = (x1 - x0) / fScale, dy = (y0 - y1) / fScale;
    const double along = (dx * std::cos(turn) + dy * std::sin(turn)) / scale;
    const double across = (dy * std::cos(turn) - dx * std::sin(turn)) / scale;
    std::unique_ptr<VornDoc> saved(ReadDocument(document.c_str()));
    ASSERT_NE(saved, nullptr);
    auto* stage = static_cast<GroupLayer*>(saved->Layer(0));
    ASSERT_EQ(stage->CountLayers(), 1);
    auto* rig = static_cast<GroupLayer*>(stage->Layer(0));
    ASSERT_EQ(rig->CountLayers(), 1);
    VornLayer* box = rig->Layer(0);
    EXPECT_NEAR(box->fRotationY.GetValue(36), M_PI * along, 0.01);
    EXPECT_NEAR(box->fRotationX.GetValue(36), M_PI * across, 0.01);
}

} // namespace
