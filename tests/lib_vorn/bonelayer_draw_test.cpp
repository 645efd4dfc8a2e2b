/*
 * These tests draw a small three-bone skeleton into an editor canvas and judge the result by
 * counting coloured pixels in chosen rectangles. BoneCanvas builds the layer, its document and the
 * colours; a test then changes bones, tool or frame, draws, and looks where a bone should or
 * should not be. World positions turn into pixels as 50 + 50x across and 50 - 50y down, which is
 * where the rectangles come from.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bonelayer.h"
#include "drawing_support.h"
#include "model_prefs.h"
#include "skeleton_test_support.h"

namespace {

constexpr rgb_color kSel { 255, 0, 0, 255 };
constexpr rgb_color kObj { 0, 0, 0, 255 };
constexpr rgb_color kInac { 128, 128, 128, 255 };

bool Bluish(rgb_color c)
{
    // Red, black, grey and white all have no more blue than red, so neither the preset colours nor
    // the background pass.
    return c.b > c.r + 40;
}

bool Painted(rgb_color c)
{
    return !SameColour(c, EditorCanvas::kWhite);
}

// A bone layer in the canvas's document: bone 0 lies along the top half, bone 1 (its child)
// continues it, bone 2 stands apart at the bottom.
struct BoneCanvas : EditorCanvas {
    BoneCanvas()
        : colours({ { "VornColSel", kSel }, { "VornColObj", kObj }, { "VornColInac", kInac } })
    {
        layer = new BoneLayer;
        AddRestBone(layer->fSkeleton, -1, QV_Vector2 { -0.8f, 0.5f }, 0, 0.8f);
        // A child's position is relative to its parent: 0.8 along bone 0 puts bone 1's start at
        // world x = 0, pixel 50.
        AddRestBone(layer->fSkeleton, 0, QV_Vector2 { 0.8f, 0 }, 0, 0.8f);
        AddRestBone(layer->fSkeleton, -1, QV_Vector2 { -0.8f, -0.5f }, 0, 1.6f);
        // The matrices follow from the values just set, so they are updated after the last bone is
        // added.
        layer->fSkeleton.UpdateBoneMatrix(-1);
        doc.AddLayer(layer);
        doc.SetCurFrame(0);
    }
    void DrawEdit(VornLayer* current)
    {
        // Clears what an earlier draw left, so that a test can draw twice and count the second
        // picture alone.
        FillRaster(raster, kWhite);
        int32_t mode = DRAW_EDIT;
        layer->Draw(&doc, &graphics, nullptr, mode, current, nullptr, nullptr);
    }
    M_Bone& Bone(int32_t i) { return *layer->fSkeleton.GetBone(i); }

    EditorColours colours;
    BoneLayer* layer;
};

} // namespace

TEST(BoneLayerDraw, ParentOfTheOneSelectedBoneIsBlue)
{
    BoneCanvas canvas;
    canvas.Bone(1).fSelected = true;
    canvas.DrawEdit(canvas.layer);
    // Bone 0 spans pixels 10 to 50 on row 25.
    EXPECT_GT(canvas.Count(Bluish, 10, 20, 48, 30), 10);
    EXPECT_GT(canvas.Count([](rgb_color c) { return c.r > 200 && c.g < 100; }, 52, 20, 88, 30), 10);

    // With two bones selected there is no single parent to point out, so no blue may appear
    // anywhere.
    canvas.Bone(2).fSelected = true;
    canvas.DrawEdit(canvas.layer);
    EXPECT_EQ(canvas.Count(Bluish), 0);
}

TEST(BoneLayerDraw, SetupFrameShowsTheChannelsPoseForOtherTools)
{
    BoneCanvas canvas;
    // A pose left by the last frame shown: upright bone 2.
    canvas.Bone(2).fAngle = 1.5707964f;
    canvas.doc.fCurrentTool = "QV_TransformPoints";
    canvas.DrawEdit(canvas.layer);
    // Lying along row 75 from pixel 10 to 90, not standing up from it.
    EXPECT_GT(canvas.Count(Painted, 60, 70, 88, 80), 10);
    // Standing up from pixel (10, 75), the bone would cross this rectangle. It starts at row 30 to
    // leave out bone 0 on row 25.
    EXPECT_EQ(canvas.Count(Painted, 5, 30, 15, 60), 0);
}

TEST(BoneLayerDraw, RegionIsACapsuleOfTheBonesStrength)
{
    BoneCanvas canvas;
    canvas.layer->fSkeleton.fBindingMode = REGION_BINDING;
    // Without strength the other two bones add no region of their own.
    for (int32_t i = 0; i < 2; i++)
        canvas.Bone(i).fStrength = 0;
    // Length 1.6 and strength 1.25: radius 1, drawn at a quarter of the size.
    canvas.Bone(2).fStrength = 1.25f;
    // Four times the usual position, so that the quarter scale brings the bone's start back to
    // (-0.8, -0.5).
    canvas.Bone(2).fPos = QV_Vector2 { -3.2f, -2 };
    canvas.layer->fSkeleton.UpdateBoneMatrix(-1);
    canvas.doc.fCurrentTool = "QV_BoneStrength";
    FillRaster(canvas.raster, EditorCanvas::kWhite);
    QV_Matrix quarter;
    quarter.Scale(0.25f, 0.25f, 1);
    canvas.graphics.ApplyMatrix(quarter);
    canvas.layer->DrawStrengthRegions(&canvas.graphics, &canvas.doc, false);
    // The segment runs from world (-0.8, -0.5) to (-0.4, -0.5), pixels (10, 75) to (30, 75);
    // the capsule reaches 12.5 pixels around it.
    for (auto [x, y] : { std::pair { 20, 75 }, std::pair { 20, 64 }, std::pair { 20, 86 }, std::pair { 0, 75 },
             std::pair { 40, 75 } })
        EXPECT_TRUE(Painted(canvas.Pixel(x, y))) << x << "," << y;
    // These points lie 15 pixels from the segment, outside the 12.5; the painted ones lie at most
    // 11 away.
    for (auto [x, y] : { std::pair { 20, 60 }, std::pair { 20, 90 }, std::pair { 45, 75 } })
        EXPECT_FALSE(Painted(canvas.Pixel(x, y))) << x << "," << y;
}

TEST(BoneLayerDraw, BindLayerToolSelectsTheBoundBone)
{
    BoneCanvas canvas;
    MeshLayer* sub = new MeshLayer;
    canvas.layer->AddLayer(sub);
    sub->fLayerParentBone = 1;
    canvas.Bone(0).fSelected = true;
    canvas.doc.fCurrentTool = "QV_BindLayer";
    // Drawing itself moves the selection here, from bone 0 to the bone that the current sublayer
    // is bound to.
    canvas.DrawEdit(sub);
    EXPECT_FALSE(canvas.Bone(0).fSelected);
    EXPECT_TRUE(canvas.Bone(1).fSelected);
    EXPECT_FALSE(canvas.Bone(2).fSelected);
}

namespace {

// The option on, the canvas's colours kept.
class HideControlledBones : public ModelPrefSource {
public:
    // Installs itself as the preference source, and the destructor puts the colours back, so the
    // colours must outlive it.
    explicit HideControlledBones(const ModelPrefSource& colours)
        : fColours(colours)
    {
        SetModelPrefSource(this);
    }
    ~HideControlledBones() override { SetModelPrefSource(&fColours); }
    bool GetInt(const char* key, int32_t& value) const override
    {
        value = 1;
        // The result says whether the key is answered; for other keys the value written above does
        // not count.
        return std::string(key) == "HideControlledBones";
    }
    bool GetColor(const char* key, rgb_color& value) const override { return fColours.GetColor(key, value); }

private:
    const ModelPrefSource& fColours;
};

} // namespace

TEST(BoneLayerDraw, HideControlledBonesHidesThemFromFrameOne)
{
    struct Case {
        const char* what;
        bool option;
        int32_t frame;
        bool angleControl;  // else a scale control only
        bool shown;
    };
    const Case cases[] = {
        { "option off", false, 1, true, true },
        { "setup frame", true, 0, true, true },
        { "angle control", true, 1, true, false },
        { "scale control only", true, 1, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoneCanvas canvas;
        if (c.angleControl)
            canvas.Bone(2).fAngleControlParent = 0;
        else
            canvas.Bone(2).fScaleControlParent = 0;
        // Declared after the canvas, so it is destroyed first, while the canvas's colours still
        // exist.
        std::unique_ptr<HideControlledBones> option;
        if (c.option)
            option = std::make_unique<HideControlledBones>(canvas.colours);
        canvas.doc.SetCurFrame(c.frame);
        canvas.DrawEdit(canvas.layer);
        // Bone 2 lies along row 75; bone 0 is never controlled.
        EXPECT_EQ(canvas.Count(Painted, 60, 70, 88, 80) > 10, c.shown);
        // Bone 0 must show in every case, so an empty picture cannot pass for a hidden bone.
        EXPECT_GT(canvas.Count(Painted, 10, 20, 48, 30), 10);
    }
}
