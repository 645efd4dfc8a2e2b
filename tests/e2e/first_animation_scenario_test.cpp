// A first animation as a new user makes it on a desktop: a rectangle drawn and filled from the
// swatches, a bone layer made and the rectangle put in it, two bones, the layer bound to the
// second, the bone turned at frame 24, the result played, saved, opened again and exported.
// The saved document, ffprobe and the screen judge it.
#include "desktop_scenario.h"

#include <algorithm>

#include "../lib_vorn/tools/read_document.h"
#include "bonelayer.h"
#include "m_bone.h"
#include "m_mesh.h"
#include "m_shape.h"
#include "meshlayer.h"

namespace {

const char* kUntitled = "Untitled.celv - Celvane";
const char* kSaved = "first.celv - Celvane";
// The selected row of the Layers panel and the timeline's key icons.
const char* kSelectedRow = "rgb(114,121,184)";
const char* kKeyColour = "rgb(64,96,150)";
// The line round each row of the Layers panel.
const char* kRowOutline = "rgb(41,42,45)";
// The New Layer menu's Bone item.
constexpr int kBoneItem = 2;
constexpr int kRowPitch = 22;
constexpr int kMovieFrames = 30;

class FirstAnimation : public DesktopScenario {
protected:
    void SetUp() override
    {
        DesktopScenario::SetUp();
        if (!IsSkipped() && !HasProgram("ffprobe"))
            GTEST_SKIP() << "ffprobe is not installed (tools/install-deps.sh test brings it)";
    }
    // The box of the pixels of that colour in the strip of the screen right of x (the Layers
    // panel's column); width 0 when none.
    ScreenBox SelectedRow(int fromX)
    {
        return ColourIn({ fromX, 0, 1280 - fromX, 1024 }, kSelectedRow, "layers");
    }
    // Until the selected row of the Layers panel stands at that top; whether it did.
    bool SelectedRowAt(int fromX, int top)
    {
        return WaitUntil([&] { return SelectedRow(fromX).y == top; }, 60000);
    }
    // Until the Layers panel shows that many rows, told by the lower edge of the last one near
    // the right end of the rows (where the New Layer menu does not reach); whether it did.
    bool RowsShown(const ScreenBox& firstRow, int rows)
    {
        const ScreenBox edge { firstRow.x + firstRow.width - 20, firstRow.y + rows * kRowPitch - 4, 10, 4 };
        return WaitUntil([&] { return ColourIn(edge, kRowOutline, "rows").width > 0; }, 60000);
    }
    // The number of pixels of the box of the screen near that colour.
    long CountNear(const ScreenBox& box, const std::string& colour, const std::string& name)
    {
        const std::string crop = Crop(Screenshot(name), box, name + "-crop");
        if (crop.empty())
            return 0;
        RunProgram({ "convert", crop, "-fuzz", "12%", "-fill", "white", "-opaque", colour, "-fill", "black",
                       "+opaque", "white", "-format", "%[fx:int(mean*w*h+0.5)]", "info:" },
            fRoot.File("count.txt"), nullptr);
        return std::atol(fRoot.Get("count.txt").c_str());
    }
    void TypeInto(const std::string& title, const std::string& text)
    {
        KeysTo(title, "ctrl+a");
        TypeTo(title, text);
    }
    // What ffprobe says of the movie's video stream (width, height, frames read), "" when it
    // cannot read it yet.
    std::string Probe(const std::string& movie)
    {
        RunProgram({ "ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                       "stream=width,height,nb_read_frames", "-of", "csv=p=0", movie },
            fRoot.File("probe.txt"), nullptr, 60000);
        std::string text = fRoot.Get("probe.txt");
        text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
        return text;
    }
    // The first file of the work folder whose name starts so (not the document), or "".
    std::string FileStartingWith(const std::string& prefix)
    {
        for (const auto& entry : std::filesystem::directory_iterator(fRoot.File("work"))) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0 && entry.path().extension() != ".celv")
                return entry.path().string();
        }
        return "";
    }
};

TEST_F(FirstAnimation, DrawFillRigKeyPlaySaveReopenAndExport)
{
    Start();
    ASSERT_TRUE(WaitForTitle(kUntitled)) << Output();
    ScreenBox window;
    ASSERT_TRUE(WindowBox(kUntitled, window));
    const ScreenBox canvas = Canvas();
    ASSERT_GT(canvas.width, 200) << "no frame guides on the canvas";
    const int cx = canvas.CenterX(), cy = canvas.CenterY();
    const int panelX = canvas.x + canvas.width + 40;
    const ScreenBox firstRow = SelectedRow(panelX);
    ASSERT_GT(firstRow.width, 0) << "no selected row in the Layers panel";

    // Draw: a rectangle in the middle of the frame.
    Keys({ "r" });
    Drag(cx - 60, cy - 40, cx + 60, cy + 40);
    ASSERT_TRUE(WaitUntil([&] { return CountNear(canvas, "rgb(255,255,255)", "drawn") > 5000; }, 60000))
        << "the new shape, filled with the style's white";

    // Fill: the red at the left edge of the swatch picture, then the Paint Bucket in the shape.
    const std::string styled = Screenshot("style");
    const ScreenBox style { panelX, firstRow.y - 300, 1280 - panelX, 280 };
    RunProgram({ "convert", Crop(styled, style, "swatches"), "-fuzz", "6%", "-fill", "white", "-opaque",
                   "rgb(255,0,0)", "-fill", "black", "+opaque", "white", "-format", "%@", "info:" },
        fRoot.File("red.txt"), nullptr);
    ScreenBox redBox;
    ASSERT_EQ(std::sscanf(fRoot.Get("red.txt").c_str(), "%dx%d+%d+%d", &redBox.width, &redBox.height, &redBox.x,
                  &redBox.y),
        4)
        << "no red in the Style panel's swatches: " << fRoot.Get("red.txt");
    const int swatchX = style.x + redBox.x + 1, swatchY = style.y + redBox.CenterY();
    const std::string picked = "rgb(" + PixelText(styled, swatchX, swatchY) + ")";
    Click(swatchX, swatchY);
    Keys({ "p" });
    Click(cx, cy);
    ASSERT_TRUE(WaitUntil([&] { return CountNear(canvas, picked, "filled") > 5000; }, 60000))
        << "the shape filled with the swatch's " << picked;

    // A bone layer from the Layers panel's New Layer menu: it comes above Layer 1, selected.
    const int newX = firstRow.x + 5, newY = firstRow.y - 13, nameX = firstRow.x + 60;
    const ScreenBox menuBox { newX, newY + 10, 80, 8 * 15 };
    const std::string beforeMenu = Screenshot("before-menu");
    Click(newX, newY);
    ASSERT_GT(BoxSettles(beforeMenu, menuBox, 300, true), 300) << "the New Layer menu";
    Click(newX + 20, newY + 19 + kBoneItem * 15);
    // The layer comes only once the chosen item has blinked and the menu has closed: until then
    // the top row is still Layer 1's, selected, and a press where the menu lies is the menu's.
    ASSERT_TRUE(RowsShown(firstRow, 2)) << "the bone layer above Layer 1";
    ASSERT_TRUE(SelectedRowAt(panelX, firstRow.y)) << "the bone layer on top";
    // Layer 1 dropped on the lower half of the bone layer's row goes into it, as its first row.
    Drag(nameX, firstRow.y + kRowPitch + 10, nameX, firstRow.y + 16);
    ASSERT_TRUE(SelectedRowAt(panelX, firstRow.y + kRowPitch)) << "Layer 1 under the bone layer";
    // Two bones in the bone layer, the second from the first one's tip.
    Click(nameX, firstRow.y + 10);
    ASSERT_TRUE(SelectedRowAt(panelX, firstRow.y));
    Keys({ "b" });
    Drag(cx - 100, cy, cx, cy);
    Drag(cx, cy, cx + 100, cy);
    // Bind Layer: Layer 1 (the bone layer's first row) goes with the second bone.
    Click(nameX, firstRow.y + kRowPitch + 10);
    ASSERT_TRUE(SelectedRowAt(panelX, firstRow.y + kRowPitch)) << "Layer 1 in the bone layer";
    Keys({ "3" });
    Click(cx + 50, cy);

    // Frame 24: the second bone turned up with Manipulate Bones makes the key.
    Click(nameX, firstRow.y + 10);
    ASSERT_TRUE(SelectedRowAt(panelX, firstRow.y));
    Keys(std::vector<std::string>(24, "Right"));
    Keys({ "m" });
    const std::string frame0 = Screenshot("frame-24-before");
    Drag(cx + 100, cy, cx + 50, cy - 90);
    EXPECT_GT(BoxSettles(frame0, canvas, 2000, true), 2000) << "the rectangle follows the bone";
    const int timelineTop = canvas.y + canvas.height + 60;
    const ScreenBox timeline { window.x, timelineTop, canvas.x + canvas.width - window.x,
        std::min(1024 - timelineTop, 200) };
    EXPECT_TRUE(WaitUntil([&] { return ColourIn(timeline, kKeyColour, "keys").width > 24 * 6; }, 60000))
        << "the key at frame 24 in the timeline";
    const std::string posed = Screenshot("posed");

    // Play from frame 0: the canvas moves between the poses; Space again stops it.
    Keys({ "shift+Left" });
    EXPECT_GT(BoxSettles(posed, canvas, 2000, true), 2000) << "frame 0";
    const std::string rest = Screenshot("rest");
    Keys({ "space" });
    EXPECT_GT(BoxSettles(rest, canvas, 500, true), 500) << "playing";
    Keys({ "space" });

    // Save.
    KeysTo(kUntitled, "ctrl+s");
    ASSERT_TRUE(WaitForTitle("Save As")) << Output();
    TypeInto("Save As", fRoot.File("work/first"));
    KeysTo("Save As", "Return");
    ASSERT_TRUE(WaitForTitle(kSaved)) << Output();
    EXPECT_EQ(Quit(kSaved), 0) << "a question on quitting a saved document: " << Output();
    // The saved document, read by the program's reader: the bone layer on top holding the
    // rectangle bound to its second bone, that bone turned at frame 24, the swatch's fill.
    std::unique_ptr<VornDoc> saved(ReadDocument(fRoot.File("work/first.celv").c_str()));
    ASSERT_NE(saved, nullptr) << fRoot.Get("work/first.celv");
    ASSERT_EQ(saved->CountLayers(), 1) << "Layer 1 went into the bone layer";
    ASSERT_EQ(saved->Layer(0)->LayerType(), LT_BONE);
    auto* rig = static_cast<BoneLayer*>(saved->Layer(0));
    ASSERT_EQ(rig->CountLayers(), 1);
    ASSERT_EQ(rig->Layer(0)->LayerType(), LT_VECTOR);
    auto* drawing = static_cast<MeshLayer*>(rig->Layer(0));
    ASSERT_EQ(rig->Skeleton()->GetNumBones(), 2);
    EXPECT_EQ(drawing->LayerParentBone(), 1) << "bound to the second bone";
    EXPECT_TRUE(rig->Skeleton()->GetBone(1)->fAnimAngle.HasKey(24)) << "the key at frame 24";
    EXPECT_NE(rig->Skeleton()->GetBone(1)->fAnimAngle.GetValue(24), rig->Skeleton()->GetBone(1)->fAnimAngle.GetValue(0));
    ASSERT_EQ(drawing->Mesh()->GetNumShapes(), 1);
    int rgb[3] = { -1, -1, -1 };
    ASSERT_EQ(std::sscanf(picked.c_str(), "rgb(%d,%d,%d)", &rgb[0], &rgb[1], &rgb[2]), 3);
    const QV_ColorVector fill = drawing->Mesh()->GetShape(0)->fMyStyle.fFillCol.GetValue(0);
    EXPECT_NEAR(fill.r * 255, rgb[0], 12) << picked;
    EXPECT_NEAR(fill.g * 255, rgb[1], 12) << picked;
    EXPECT_NEAR(fill.b * 255, rgb[2], 12) << picked;

    // Opened again, it shows the red rectangle; exported, it is a movie of the frames asked.
    Start({ fRoot.File("work/first.celv") });
    ASSERT_TRUE(WaitForTitle(kSaved)) << Output();
    fMainTitle = kSaved;
    const ScreenBox reopened = Canvas();
    EXPECT_TRUE(WaitUntil([&] { return CountNear(reopened, picked, "reopened") > 5000; }, 60000))
        << "the filled rectangle after opening the file again";
    KeysTo(kSaved, "ctrl+e");
    ASSERT_TRUE(WaitForTitle("Export Animation")) << Output();
    TypeInto("Export Animation", "1");
    KeysTo("Export Animation", "Tab");
    TypeInto("Export Animation", std::to_string(kMovieFrames));
    KeysTo("Export Animation", "Return");
    ASSERT_TRUE(WaitForTitle("Save As")) << Output();
    TypeInto("Save As", fRoot.File("work/first-movie"));
    KeysTo("Save As", "Return");
    ASSERT_TRUE(WaitForTitle("Compression")) << Output();
    KeysTo("Compression", "Return");
    std::string movie, probed;
    EXPECT_TRUE(WaitUntil(
        [&] {
            movie = FileStartingWith("first-movie");
            probed = movie.empty() ? "" : Probe(movie);
            return probed.find("," + std::to_string(kMovieFrames)) != std::string::npos;
        },
        180000, 1000))
        << "the movie " << movie << ": " << probed << "\n"
        << Output();
    // The movie can be whole on disk before the export has ended; quitting then would ask
    // whether to stop the render. Once ended, the export hands the movie to the desktop's viewer.
    EXPECT_TRUE(WaitUntil([&] { return fRoot.Get("opened.txt").find("first-movie") != std::string::npos; }, 60000))
        << Output();
    EXPECT_EQ(Quit(kSaved), 0) << Output();
}

} // namespace
