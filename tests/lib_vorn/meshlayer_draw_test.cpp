/*
 * Draws a vector layer into a 100 x 100 canvas and judges the result by pixel colours, pixel
 * counts and the state the draw leaves behind. A typical test puts one layer in a LayerCanvas,
 * adds squares to its mesh, draws it in a given mode and samples pixels. One world unit is 50
 * pixels and y points up, so world (-0.5, -0.5) is pixel (25, 75) while the layer has not been
 * moved. View preferences, colours and listed brushes are set up before the canvas whose draw
 * depends on them, and they last as long as their scope.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drawing_support.h"
#include "layer_test_support.h"
#include "m_brush.h"
#include "m_point.h"
#include "m_shapestyle.h"
#include "qv_random.h"
#include "render_settings.h"

namespace {

constexpr rgb_color kRed { 255, 0, 0, 255 };
constexpr rgb_color kBlue { 0, 0, 255, 255 };
constexpr rgb_color kInactive { 203, 152, 152, 255 };
constexpr rgb_color kObject { 51, 102, 102, 255 };
// The same value as kRed, so a test that looks for selection markers has to fill its square in
// another colour.
constexpr rgb_color kSelection { 255, 0, 0, 255 };
// The base of the view flags: the cases below clear or set single bits of it, so that one bit
// alone accounts for a difference.
constexpr int32_t kViewDefault = kDefaultViewQualityFlags;

// This and the next two are plain functions so that Count can take them by name as its pixel test.
bool IsRed(rgb_color c)
{
    return SameColour(c, kRed);
}

bool IsBlue(rgb_color c)
{
    return SameColour(c, kBlue);
}

bool IsWhite(rgb_color c)
{
    return SameColour(c, EditorCanvas::kWhite);
}

// A canvas with one vector layer at the top of the document.
struct LayerCanvas : EditorCanvas {
    // The initialiser of layer, further down, has run before this body, so the pointer is valid
    // here.
    LayerCanvas() { doc.AddLayer(layer); }

    // Draws as the editor does, without render settings. The mode goes through a member, so a test
    // can check afterwards that the call left it alone.
    void Draw(int32_t mode, VornLayer* current)
    {
        drawMode = mode;
        layer->Draw(&doc, &graphics, nullptr, drawMode, current, nullptr, nullptr);
    }

    // Where the layer draws a point of its own space.
    QV_Point ScreenOf(QV_Vector2 world)
    {
        // The layer's transform is applied between Push and Pop only, so asking for a position
        // does not shift a later draw.
        graphics.Push();
        QV_Matrix m;
        layer->GetLayerTransform(doc.fCurFrame, m, &doc);
        graphics.ApplyMatrix(m);
        QV_Point out;
        graphics.WorldToScreen(world, out);
        graphics.Pop();
        return out;
    }

    MeshLayer* layer = new MeshLayer;
    int32_t drawMode = 0;
};

} // namespace

TEST(MeshLayerDraw, CurrentLayerShowsSelectionAndHighlight)
{
    LayerCanvas canvas;
    M_Mesh& mesh = canvas.layer->fMesh;
    // AddSquare takes left, bottom, right and top in world units and returns the shape's index.
    // This square covers pixels 5 to 30 across and 35 to 65 down; the windows counted below lie
    // inside the squares, clear of their edges.
    const int32_t a = AddSquare(mesh, -0.9f, -0.3f, -0.4f, 0.3f, kRed);
    const int32_t b = AddSquare(mesh, -0.2f, -0.3f, 0.3f, 0.3f, kRed);
    AddSquare(mesh, 0.5f, -0.3f, 0.9f, 0.3f, kRed);
    mesh.fShapes[a]->fSelected = true;
    mesh.fShapes[b]->fSelected = true;
    canvas.Draw(DRAW_CURRENT, canvas.layer);

    // The first selected shape: checkerboard, then the whole shape again solid at alpha 64.
    const auto pink = [](rgb_color c) { return c.r == 255 && c.g > 185 && c.g < 197 && c.g == c.b; };
    // Red at alpha 64 over a white check leaves green and blue at 255 - 64 = 191, the middle of
    // the range that pink accepts. So no pure white may remain, while the red checks stay red
    // under more red.
    EXPECT_EQ(canvas.Count(IsWhite, 10, 40, 25, 60), 0);
    EXPECT_GT(canvas.Count(IsRed, 10, 40, 25, 60), 0);
    EXPECT_GT(canvas.Count(pink, 10, 40, 25, 60), 0);
    // The second keeps the checkerboard only.
    EXPECT_GT(canvas.Count(IsWhite, 42, 40, 62, 60), 0);
    EXPECT_GT(canvas.Count(IsRed, 42, 40, 62, 60), 0);
    // Both shapes are selected, yet only the first one gets the second pass. Pink in this window
    // would mean that the highlight went to every selected shape.
    EXPECT_EQ(canvas.Count(pink, 42, 40, 62, 60), 0);
    // An unselected shape is solid.
    EXPECT_EQ(canvas.Count(IsRed, 78, 40, 92, 60), 15 * 21);
    EXPECT_EQ(canvas.drawMode, DRAW_CURRENT);

    // Below the current layer, selected shapes look like any other.
    LayerCanvas other;
    AddSquare(other.layer->fMesh, -0.9f, -0.3f, -0.4f, 0.3f, kRed);
    other.layer->fMesh.fShapes[0]->fSelected = true;
    other.Draw(DRAW_BELOW, nullptr);
    // Count includes both ends of its window: 10 to 25 is 16 columns and 40 to 60 is 21 rows, so
    // every single pixel has to be plain red.
    EXPECT_EQ(other.Count(IsRed, 10, 40, 25, 60), 16 * 21);
}

// Clears one view bit at a time: without 4 the fills go and the outlines stay, without 8 it is the
// other way round. Fill and outline have different colours so that each can be counted alone.
TEST(MeshLayerDraw, QualityBitsChooseFillsAndOutlines)
{
    struct Case {
        int32_t view;
        bool fills;
        bool outlines;
    };
    const Case cases[] = {
        { kViewDefault, true, true },
        { kViewDefault & ~4, false, true },
        { kViewDefault & ~8, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        // Declared ahead of the canvas, so the flags hold from the layer's construction to its
        // last draw.
        LayerPrefs prefs({ { "QualityFlags", c.view } });
        LayerCanvas canvas;
        AddSquare(canvas.layer->fMesh, -0.5f, -0.5f, 0.5f, 0.5f, kRed, kBlue, 0.06f);
        canvas.Draw(DRAW_BELOW, nullptr);
        EXPECT_EQ(canvas.Count(IsRed) > 0, c.fills);
        EXPECT_EQ(canvas.Count(IsBlue) > 0, c.outlines);
    }
    // The layer's own flags take bits away too.
    LayerCanvas canvas;
    // The preferences still have bit 4 set here. A fill needs the bit in both places, so clearing
    // it on the layer is enough to lose the fill.
    canvas.layer->fQualityFlags &= ~4;
    AddSquare(canvas.layer->fMesh, -0.5f, -0.5f, 0.5f, 0.5f, kRed);
    canvas.Draw(DRAW_BELOW, nullptr);
    EXPECT_EQ(canvas.Count(IsRed), 0);
}

TEST(MeshLayerDraw, OverlaysStayWithoutFillsAndOutlines)
{
    // Both kinds of drawing are off at once, which leaves the editor's own overlays as the only
    // thing that can colour a pixel.
    LayerPrefs prefs({ { "QualityFlags", kViewDefault & ~(4 | 8) } });
    LayerCanvas canvas;
    canvas.doc.SetSelLayer(canvas.layer);
    // Fill and line are both blue, so one count rules out both, and the red of a selected point
    // cannot be mistaken for the shape.
    AddSquare(canvas.layer->fMesh, -0.5f, -0.5f, 0.5f, 0.5f, kBlue, kBlue, 0.06f);
    canvas.Draw(DRAW_EDIT, canvas.layer);
    EXPECT_EQ(canvas.Count(IsBlue), 0);
    // AddCurve leaves the first point unselected: a square outline in the object colour.
    const QV_Point p0 = canvas.ScreenOf({ -0.5f, -0.5f });
    // Two pixels left and up of the corner lies outside the square, off both curves that meet
    // there, so this colour can only come from the marker.
    EXPECT_TRUE(SameColour(canvas.Pixel(p0.x - 2, p0.y - 2), kObject));
    // A selected point: a filled square of half-size 3.
    const QV_Point p1 = canvas.ScreenOf({ 0.5f, -0.5f });
    // Two opposite corners of the marker. The point is the square's lower right corner, with
    // curves running left and up from it, so (+2, -3) and (-3, +2) both miss the curves and must
    // be filled by the marker.
    EXPECT_TRUE(SameColour(canvas.Pixel(p1.x + 2, p1.y - 3), kSelection));
    EXPECT_TRUE(SameColour(canvas.Pixel(p1.x - 3, p1.y + 2), kSelection));
    // Curves in the object colour, away from the markers.
    const QV_Point mid = canvas.ScreenOf({ 0, 0.5f });
    // The middle of the top edge, pixel (50, 25), is 25 pixels from the nearest point.
    EXPECT_TRUE(SameColour(canvas.Pixel(mid.x, mid.y), kObject));
}

TEST(MeshLayerDraw, TransparencyFollowsLayerOpacity)
{
    {
        // The extra bit 0x80 is what lets opacity through. The enclosing block ends this
        // preference before the second half of the test, which needs the bit absent.
        LayerPrefs prefs({ { "QualityFlags", kViewDefault | 0x80 } });
        LayerCanvas canvas;
        canvas.layer->fAlpha.SetValue(0, 0.5f);
        AddSquare(canvas.layer->fMesh, -0.5f, -0.5f, 0.5f, 0.5f, kRed);
        canvas.Draw(DRAW_BELOW, nullptr);
        // Alpha round(0.5 x 255) = 128 over white.
        const rgb_color c = canvas.Pixel(50, 50);
        // Red and white both have a full red channel, so this value holds at any opacity; the
        // green channel is the one that measures the blend.
        EXPECT_EQ(c.r, 255);
        // White shows through by 255 - 128 = 127; the tolerance of 1 allows for rounding in the
        // blend.
        EXPECT_NEAR(c.g, 127, 1);
    }
    // Without the bit a half-transparent fill is drawn opaque.
    LayerCanvas canvas;
    AddSquare(canvas.layer->fMesh, -0.5f, -0.5f, 0.5f, 0.5f, rgb_color { 255, 0, 0, 128 });
    canvas.Draw(DRAW_BELOW, nullptr);
    EXPECT_TRUE(IsRed(canvas.Pixel(50, 50)));
}

// Ties each masking mode to the fill mode the layer picks for it. The numbers add up: the
// invisible modes give 8 and 16, and their visible counterparts are those plus the 4 of MM_MASKED,
// so 12 and 20. MM_CLEAR_ADD_MASK picks the same 12 as MM_ADD_MASK.
TEST(MeshLayerDraw, MaskingModesChooseFillModes)
{
    struct Case {
        int32_t masking;
        int32_t fillMode;
        bool visible;
    };
    const Case cases[] = {
        { MM_MASKED, 4, true },
        { MM_NOTMASKED, 1, true },
        { MM_ADD_MASK, 12, true },
        { MM_SUB_MASK, 20, true },
        { MM_ADD_MASK_INVIS, 8, false },
        { MM_SUB_MASK_INVIS, 16, false },
        { MM_CLEAR_ADD_MASK, 12, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.masking);
        LayerCanvas canvas;
        canvas.layer->SetMaskingMode(c.masking);
        AddSquare(canvas.layer->fMesh, -0.5f, -0.5f, 0.5f, 0.5f, kRed);
        // The mask has to be pushed before the draw; the block after this loop shows that the
        // invisible modes behave differently without one.
        canvas.graphics.PushMask(true);
        canvas.Draw(DRAW_BELOW, nullptr);
        // The layer keeps the mode it chose in fEditorFillMode, where it can still be read after
        // the draw. The graphics object's own mode has to be back at 1 by then, or the next thing
        // drawn would inherit the masking.
        EXPECT_EQ(canvas.layer->fEditorFillMode, c.fillMode);
        EXPECT_EQ(canvas.graphics.fFillMode, 1);
        EXPECT_EQ(IsRed(canvas.Pixel(50, 50)), c.visible);
    }
    // Without a mask buffer the invisible modes keep no bit and draw solid.
    LayerCanvas unmasked;
    unmasked.layer->SetMaskingMode(MM_SUB_MASK_INVIS);
    AddSquare(unmasked.layer->fMesh, -0.5f, -0.5f, 0.5f, 0.5f, kRed);
    unmasked.Draw(DRAW_BELOW, nullptr);
    // The recorded mode stays 16 although the square shows, so fEditorFillMode tells what was
    // chosen and not what became visible.
    EXPECT_EQ(unmasked.layer->fEditorFillMode, 16);
    EXPECT_TRUE(IsRed(unmasked.Pixel(50, 50)));
    // Without the masking preview everything is solid.
    LayerPrefs prefs({ { "QualityFlags", kViewDefault & ~0x40 } });
    LayerCanvas plain;
    // The same mode gave 16 just above; with bit 0x40 cleared the choice falls to 1. The field
    // alone is checked, so this layer needs no shape.
    plain.layer->SetMaskingMode(MM_SUB_MASK_INVIS);
    plain.Draw(DRAW_BELOW, nullptr);
    EXPECT_EQ(plain.layer->fEditorFillMode, 1);
}

// A group with no mask of its own passes its masking mode down: MM_SUB_MASK on the group gives the
// layer 20, as if set on the layer itself. Once the group has a mask, the layer falls back to its
// own mode and gets 4.
TEST(MeshLayerDraw, GroupWithoutMaskLendsItsMaskingMode)
{
    struct Case {
        int32_t groupMask;
        int32_t fillMode;
    };
    for (const Case& c : { Case { GROUP_MASK_NONE, 20 }, Case { GROUP_MASK_SHOW_ALL, 4 } }) {
        EditorCanvas canvas;
        GroupLayer* group = new GroupLayer;
        MeshLayer* layer = new MeshLayer;
        canvas.doc.AddLayer(group);
        group->AddLayer(layer);
        group->SetMaskingMode(MM_SUB_MASK);
        group->SetGroupMask(c.groupMask);
        int32_t mode = DRAW_BELOW;
        // LayerCanvas puts its layer at the top of the document, so this test builds the nesting
        // and calls Draw itself.
        layer->Draw(&canvas.doc, &canvas.graphics, nullptr, mode, nullptr, nullptr, nullptr);
        EXPECT_EQ(layer->fEditorFillMode, c.fillMode);
    }
}

TEST(MeshLayerDraw, ClearAddMaskStartsTheMaskAfresh)
{
    LayerCanvas canvas;
    canvas.layer->SetMaskingMode(MM_CLEAR_ADD_MASK);
    AddSquare(canvas.layer->fMesh, -0.5f, -0.5f, 0.5f, 0.5f, kRed);
    // The clearing happens during the draw, so the mask must exist before it.
    canvas.graphics.PushMask(true);
    canvas.Draw(DRAW_BELOW, nullptr);
    // The mask is stored row by row, 100 entries to a row, so pixel (5, 5) is entry 505. Only the
    // bit of the current mask is looked at, since an entry can hold others.
    const auto bit = [&](int32_t x, int32_t y) {
        return (canvas.graphics.fMask[y * 100 + x] & canvas.graphics.fMaskBit) != 0;
    };
    EXPECT_TRUE(bit(50, 50));
    // The square covers 25 to 75 both ways, so drawing it never reaches this pixel. Its bit must
    // be gone through the clearing alone.
    EXPECT_FALSE(bit(5, 5));
}

// Markers on a layer that is not current need three things together: its parent group is the
// current layer, the frame is 0, and the mode is below or above. The last three cases each break
// one of these, and the curve outlines stay in all five.
TEST(MeshLayerDraw, PointMarkersOfTheCurrentGroupsLayers)
{
    struct Case {
        int32_t mode;
        int32_t frame;
        bool parentCurrent;
        bool markers;
    };
    const Case cases[] = {
        { DRAW_BELOW, 0, true, true },
        { DRAW_ABOVE, 0, true, true },
        { DRAW_BELOW, 1, true, false },
        { DRAW_BELOW, 0, false, false },
        { DRAW_ONION, 0, true, false },
    };
    // A colour that nothing else here uses stands in for the inactive one, so a green pixel is
    // sure to be overlay.
    const rgb_color green { 0, 200, 0, 255 };
    EditorColours colours({ { "VornColInac", green } });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.frame << " " << c.parentCurrent);
        EditorCanvas canvas;
        GroupLayer* group = new GroupLayer;
        MeshLayer* layer = new MeshLayer;
        canvas.doc.AddLayer(group);
        group->AddLayer(layer);
        layer->ShowConstructionCurves(true);
        // The fill is fully transparent, which leaves the overlays as the only visible marks.
        AddSquare(layer->fMesh, -0.5f, -0.5f, 0.5f, 0.5f, rgb_color { 0, 0, 0, 0 });
        canvas.doc.fCurFrame = c.frame;
        int32_t mode = c.mode;
        layer->Draw(&canvas.doc, &canvas.graphics, nullptr, mode, c.parentCurrent ? group : nullptr, nullptr, nullptr);
        // The corner at (-0.5, -0.5) is pixel (25, 75); its marker's outline passes (23, 73).
        EXPECT_EQ(SameColour(canvas.Pixel(23, 73), green), c.markers);
        // The curves are outlined in every case.
        EXPECT_TRUE(SameColour(canvas.Pixel(50, 25), green));
    }
}

// Onion skin reduces a layer to its curves in the inactive colour, whether or not its construction
// curves are switched on, so both settings must pass the same checks.
TEST(MeshLayerDraw, OnionSkinDrawsCurveOutlinesOnly)
{
    for (bool overlays : { true, false }) {
        SCOPED_TRACE(overlays);
        LayerCanvas canvas;
        canvas.layer->ShowConstructionCurves(overlays);
        AddSquare(canvas.layer->fMesh, -0.5f, -0.5f, 0.5f, 0.5f, kRed, kBlue, 0.06f);
        canvas.Draw(DRAW_ONION, canvas.layer);
        EXPECT_EQ(canvas.Count(IsRed), 0);
        EXPECT_EQ(canvas.Count(IsBlue), 0);
        const auto inactive = [](rgb_color c) { return SameColour(c, kInactive); };
        // The outline of a 50-pixel square is about 4 x 50 = 200 pixels, so 150 demands most of it
        // and still leaves room for the rasteriser.
        EXPECT_GT(canvas.Count(inactive), 150);
        // No marker, no origin.
        const QV_Point p0 = canvas.ScreenOf({ -0.5f, -0.5f });
        EXPECT_TRUE(IsWhite(canvas.Pixel(p0.x - 2, p0.y - 2)));
    }
    // Onion skin of the current layer only: other layers draw nothing at all.
    LayerCanvas other;
    other.layer->ShowConstructionCurves(true);
    AddSquare(other.layer->fMesh, -0.5f, -0.5f, 0.5f, 0.5f, kRed);
    other.Draw(DRAW_ONION_CURRENT, nullptr);
    // White everywhere means that not one pixel was touched.
    EXPECT_EQ(other.Count(IsWhite), 100 * 100);
    // Only the current layer differs from the previous call, so that argument alone decides
    // whether this mode draws.
    other.Draw(DRAW_ONION_CURRENT, other.layer);
    EXPECT_GT(other.Count(IsRed), 0);
}

TEST(MeshLayerDraw, HiddenShapesAreNeitherDrawnNorPicked)
{
    LayerCanvas canvas;
    const int32_t s = AddSquare(canvas.layer->fMesh, -0.5f, -0.5f, 0.5f, 0.5f, kRed, kBlue, 0.06f);
    canvas.layer->fMesh.fShapes[s]->fHidden = true;
    // Selected as well, because a selected shape gets extra drawing in the current layer and none
    // of that may show either.
    canvas.layer->fMesh.fShapes[s]->fSelected = true;
    canvas.Draw(DRAW_CURRENT, canvas.layer);
    EXPECT_EQ(canvas.Count(IsWhite), 100 * 100);

    // Picking works through drawing: BeginPicking sets the spot, DrawShape draws against it, and
    // Pick reports whether it was hit.
    canvas.graphics.BeginPicking(50, 50, 2);
    canvas.layer->DrawShape(s, &canvas.doc, &canvas.graphics, nullptr, DRAW_BELOW, false, nullptr);
    EXPECT_FALSE(canvas.graphics.Pick());
    canvas.layer->fMesh.fShapes[s]->fHidden = false;
    // The same aim with only the hidden flag changed. The hit proves that the miss before came
    // from the flag and not from a badly placed spot.
    canvas.graphics.BeginPicking(50, 50, 2);
    canvas.layer->DrawShape(s, &canvas.doc, &canvas.graphics, nullptr, DRAW_BELOW, false, nullptr);
    EXPECT_TRUE(canvas.graphics.Pick());
}

TEST(MeshLayerDraw, FixedLineWidthsOnlyWithSettingsThatAskForThem)
{
    // Each call draws on a fresh canvas and returns the number of outline pixels. It calls the
    // layer directly because LayerCanvas::Draw passes no settings.
    const auto outline = [](RenderSettings* settings) {
        LayerCanvas canvas;
        M_Mesh& mesh = canvas.layer->fMesh;
        AddSquare(mesh, -0.5f, -0.5f, 0.5f, 0.5f, rgb_color { 0, 0, 0, 0 }, kBlue, 0.02f);
        // Every point gets five times the style's width, so the two sources of width give clearly
        // different counts.
        for (int32_t i = 0; i < mesh.fNumPoints; i++)
            mesh.fPoints[i]->fWidth.SetValue(0, 0.1f);
        canvas.drawMode = DRAW_BELOW;
        canvas.layer->Draw(&canvas.doc, &canvas.graphics, nullptr, canvas.drawMode, nullptr, settings, nullptr);
        return canvas.Count(IsBlue);
    };
    RenderSettings settings;
    settings.SetDefaults();
    settings.fVariableLineWidths = false;
    const int32_t fixed = outline(&settings);
    const int32_t editor = outline(nullptr);
    settings.fVariableLineWidths = true;
    const int32_t variable = outline(&settings);
    // 2 pixels of style width against 10 pixels of point width.
    EXPECT_GT(fixed, 0);
    // Around a 50-pixel square, a 2-pixel line covers about 52² - 48² = 400 pixels and a 10-pixel
    // one 60² - 40² = 2000. The ratio is near 5, so a factor of 3 separates them with a margin for
    // corners.
    EXPECT_GT(editor, fixed * 3);
    EXPECT_EQ(variable, editor);
}

TEST(MeshLayerDraw, LeavesMatrixStackAndSmoothingAsFound)
{
    // Both settings are tried, since a draw that simply ended with a fixed smoothing value would
    // pass with one of them.
    for (bool smoothing : { true, false }) {
        LayerCanvas canvas;
        canvas.layer->ShowConstructionCurves(true);
        AddSquare(canvas.layer->fMesh, -0.5f, -0.5f, 0.5f, 0.5f, kRed, kBlue, 0.02f);
        canvas.graphics.SetSmoothing(smoothing);
        const int32_t depth = canvas.graphics.fMatrixDepth;
        canvas.Draw(DRAW_EDIT, canvas.layer);
        canvas.Draw(DRAW_BELOW, nullptr);
        EXPECT_EQ(canvas.graphics.fSmoothing, smoothing);
        EXPECT_EQ(canvas.graphics.fMatrixDepth, depth);
        EXPECT_EQ(canvas.graphics.fFillMode, 1);
    }
}

// With the stack full, the layer's own Push cannot save the caller's transform, so the draw has to
// put it back in another way.
TEST(MeshLayerDraw, FullMatrixStackKeepsTheCallersTransform)
{
    LayerCanvas canvas;
    AddSquare(canvas.layer->fMesh, -0.5f, -0.5f, 0.5f, 0.5f, kRed);
    canvas.layer->fTranslation.SetValue(0, QV_Vector3 { 0.25f, 0, 0 });
    canvas.layer->SetCurFrame(0);
    // One push for each level. The depth checked below stays at kMatrixLevels - 1, so a push on a
    // full stack does not go deeper.
    for (int32_t i = 0; i < QV_Graphics::kMatrixLevels; i++)
        canvas.graphics.Push();
    // Taken after the stack is full and right before the draw, so any difference afterwards is the
    // draw's doing.
    const QV_Matrix before = canvas.graphics.CurrentTransform();
    canvas.Draw(DRAW_BELOW, nullptr);
    const QV_Matrix after = canvas.graphics.CurrentTransform();
    EXPECT_EQ(canvas.graphics.fMatrixDepth, QV_Graphics::kMatrixLevels - 1);
    // Compared exactly: the matrix must be the saved one, and not one recomputed by undoing the
    // layer's transform, which could differ by rounding.
    for (int32_t i = 0; i < 16; i++)
        EXPECT_EQ(after.m[i], before.m[i]);
    // The layer was still drawn where it belongs.
    EXPECT_TRUE(IsRed(canvas.Pixel(80, 50)));
}

// With a bone tool active, points bound to a bone are drawn displaced by it; the select tool is
// the counter-case that shows them at rest. The displacement lasts for the draw only.
TEST(MeshLayerDraw, BoneToolsShowBoundPointsMovedAtFrameZero)
{
    for (const char* tool : { "QV_ManipulateBones", "QV_OffsetBone", "QV_BoneStrength", "QV_SelectShape" }) {
        SCOPED_TRACE(tool);
        const bool moved = std::string(tool) != "QV_SelectShape";
        EditorCanvas canvas;
        StandInGroupKind* bones = new StandInGroupKind(LT_BONE);
        bones->bones.boneOffsets = { QV_Vector2 { 0.4f, 0 } };
        MeshLayer* layer = new MeshLayer;
        canvas.doc.AddLayer(bones);
        bones->AddLayer(layer);
        // At rest the square covers pixels 25 to 50 across. Moved by 0.4, or 20 pixels, it covers
        // 45 to 70, so column 30 is red only at rest and column 60 only when moved.
        AddSquare(layer->fMesh, -0.5f, -0.2f, 0, 0.2f, kRed);
        // Binds every point to bone 0, the one that the single offset above belongs to.
        for (int32_t i = 0; i < layer->fMesh.fNumPoints; i++)
            layer->fMesh.fPoints[i]->fParent = 0;
        canvas.doc.fCurrentTool = tool;
        int32_t mode = DRAW_BELOW;
        layer->Draw(&canvas.doc, &canvas.graphics, nullptr, mode, nullptr, nullptr, nullptr);
        EXPECT_EQ(IsRed(canvas.Pixel(60, 50)), moved);
        EXPECT_EQ(IsRed(canvas.Pixel(30, 50)), !moved);
        // The points are back at rest after the draw.
        EXPECT_FLOAT_EQ(layer->fMesh.fPoints[0]->fPos.x, -0.5f);
    }
}

namespace {

// A brush of the application's list for the life of the object: a white 8 x 8 mask (editor copy
// pre-coloured green, so a tint shows), and an opaque yellow image.
struct ListedBrush {
    // The list receives the address of the member, so the object must stay where it is: a copy
    // would not be the listed brush, and its destructor would remove the wrong address.
    ListedBrush(bool hasAlpha)
    {
        brush.fName = "drawing_test_brush.png";
        brush.fHasAlpha = hasAlpha;
        for (QV_BaseImage* image : { &brush.fImage, &brush.fMask, &brush.fMaskCopy })
            image->Allocate(8, 8, 32);
        QV_PixelBuffer pixels;
        // One buffer variable serves all three images; each GetPixelBuffer call points it at the
        // next image before the fill.
        brush.fImage.GetPixelBuffer(pixels);
        FillRaster(pixels, rgb_color { 255, 255, 0, 255 });
        brush.fMask.GetPixelBuffer(pixels);
        FillRaster(pixels, EditorCanvas::kWhite);
        brush.fMaskCopy.GetPixelBuffer(pixels);
        FillRaster(pixels, rgb_color { 0, 255, 0, 255 });
        gBrushList.Append(&brush);
    }
    ~ListedBrush() { gBrushList.Remove(&brush); }

    // Bytes are stored blue, green, red, alpha, so the channels are swapped on the way out. An
    // untouched copy reads as green, a tinted one takes the line colour.
    rgb_color EditorCopyPixel() const
    {
        const uint8_t* p = brush.fMaskCopy.buffer.pixels;
        return rgb_color { p[2], p[1], p[0], p[3] };
    }

    M_Brush brush;
};

} // namespace

// Brushes show when view bit 0x200 is set, and without it still on a selected shape of the current
// layer. Each case also draws twice to show that the random turning of the dabs repeats.
TEST(MeshLayerDraw, BrushesShowOnDemandAndHoldStill)
{
    struct Case {
        int32_t view;
        int32_t mode;
        bool selected;
        bool hasAlpha;
        bool tinted;
    };
    const Case cases[] = {
        { kViewDefault, DRAW_BELOW, false, false, true },
        { kViewDefault & ~0x200, DRAW_BELOW, false, false, false },
        { kViewDefault & ~0x200, DRAW_CURRENT, true, false, true },
        // A colour brush is drawn from its image; the editor copy of the mask stays as it was.
        { kViewDefault, DRAW_BELOW, false, true, false },
    };
    const rgb_color yellow { 255, 255, 0, 255 };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.view << " " << c.mode << " " << c.hasAlpha);
        LayerPrefs prefs({ { "QualityFlags", c.view } });
        ListedBrush listed(c.hasAlpha);
        LayerCanvas canvas;
        const int32_t s = AddSquare(
            canvas.layer->fMesh, -0.5f, -0.5f, 0.5f, 0.5f, rgb_color { 0, 0, 0, 0 }, kBlue, 0.06f);
        M_Shape* shape = canvas.layer->fMesh.fShapes[s];
        shape->fSelected = c.selected;
        // The style refers to the brush by name only, which is why the brush has to be in the
        // application's list before the draw.
        shape->fMyStyle.fBrushName = listed.brush.fName.CString();
        // The renders' choice of a varying pattern does not reach the editor.
        shape->fMyStyle.fBrushVaries = true;
        shape->fMyStyle.fBrushTint = !c.hasAlpha;
        VornLayer* current = c.mode == DRAW_CURRENT ? canvas.layer : nullptr;
        canvas.Draw(c.mode, current);
        // The editor copy turns from green to the line's blue only if the brush was drawn with a
        // tint, so this one pixel tells whether the brush was used.
        EXPECT_EQ(SameColour(listed.EditorCopyPixel(), rgb_color { 0, 0, 255, 255 }), c.tinted);
        // Yellow exists only in the brush's image, never in its mask, so its presence shows which
        // of the two was painted.
        EXPECT_EQ(canvas.Count([&](rgb_color p) { return SameColour(p, yellow); }) > 0, c.hasAlpha);
        if (c.hasAlpha) {
            EXPECT_EQ(canvas.Count(IsBlue), 0);
        }
        // Dabs turn at random, from the same seed at every draw.
        std::vector<rgb_color> first;
        for (int32_t y = 0; y < 100; y++) {
            for (int32_t x = 0; x < 100; x++)
                first.push_back(canvas.Pixel(x, y));
        }
        // The second draw has to start from the same white background, or blended edges would
        // build up and differ.
        FillRaster(canvas.raster, EditorCanvas::kWhite);
        // Takes a number from the generator so that its state has moved on. The second draw can
        // match the first only if drawing sets the seed itself.
        QV_Rand();
        canvas.Draw(c.mode, current);
        bool same = true;
        for (int32_t y = 0; y < 100; y++) {
            for (int32_t x = 0; x < 100; x++)
                same = same && SameColour(first[size_t(y * 100 + x)], canvas.Pixel(x, y));
        }
        EXPECT_TRUE(same);
    }
}

namespace {

// What the effect saw at the moment of its call. The two alphas have to be read then, as the
// raster goes on changing afterwards.
struct EffectCall {
    QV_Rect rect;
    QV_BBox bounds;
    int32_t finalRender;
    uint8_t alphaInside;
    uint8_t alphaAtCorner;
};

// An effect with an on-canvas handle that notes each preview and what it finds in the raster.
class HandleEffect : public M_ShapeStyle {
public:
    // The vector belongs to the test and is only pointed to, so it must exist during every draw
    // that can reach this effect.
    explicit HandleEffect(std::vector<EffectCall>* calls)
        : fCalls(calls)
    {
    }
    bool HasHandle() override { return true; }
    void ApplyEffect(const EffectPass& pass) override
    {
        fCalls->push_back(EffectCall { pass.rect, pass.bounds, pass.finalRender,
            pass.graphics->GetPixel(50, 50).a, pass.graphics->GetPixel(pass.rect.left, pass.rect.top).a });
    }

private:
    std::vector<EffectCall>* fCalls;
};

} // namespace

// Handles preview while view bit 0x400 is set, or without it when the shape selection tool is
// active on the selected layer. Slot kLineEffectSlot belongs to the outline, the lower slots to
// the fill.
TEST(MeshLayerDraw, EffectHandlesPreviewOnTheShapesCoverage)
{
    struct Case {
        int32_t view;
        bool selectTool;
        int32_t mode;
        int32_t slot;
        size_t calls;
    };
    const Case cases[] = {
        { kViewDefault, false, DRAW_BELOW, 0, 1 },
        { kViewDefault, false, DRAW_BELOW, kLineEffectSlot, 1 },
        { kViewDefault & ~0x400, false, DRAW_BELOW, 0, 0 },
        { kViewDefault & ~0x400, true, DRAW_BELOW, 1, 1 },
        // The highlight of the first selected shape previews nothing.
        { kViewDefault, false, DRAW_CURRENT, 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.view << " " << c.selectTool << " " << c.mode << " " << c.slot);
        LayerPrefs prefs({ { "QualityFlags", c.view } });
        LayerCanvas canvas;
        std::vector<EffectCall> calls;
        const int32_t s = AddSquare(canvas.layer->fMesh, -0.5f, -0.5f, 0.5f, 0.5f, kRed, kBlue, 0.02f);
        M_Shape* shape = canvas.layer->fMesh.fShapes[s];
        shape->fSelected = true;
        shape->fMyStyle.fEffects[c.slot] = new HandleEffect(&calls);
        if (c.selectTool) {
            canvas.doc.SetSelLayer(canvas.layer);
            canvas.doc.fCurrentTool = "QV_SelectShape";
        }
        canvas.Draw(c.mode, c.mode == DRAW_CURRENT ? canvas.layer : nullptr);
        // Asserted and not merely expected, because the code below reads the first call.
        ASSERT_EQ(calls.size(), c.calls);
        if (calls.empty())
            continue;
        const EffectCall& call = calls[0];
        EXPECT_EQ(call.finalRender, 0);
        // Around the drawn pixels, the alpha cleared so the effect sees the shape alone.
        // The outline's rectangle also takes its width, 2 pixels.
        const int32_t grow = c.slot == kLineEffectSlot ? 2 : 0;
        // The square's pixels run from 25 to 75, so the fill's rectangle is about 24 to 76 and the
        // outline's about 22 to 78.
        EXPECT_NEAR(call.rect.left, 24 - grow, 2);
        EXPECT_NEAR(call.rect.bottom, 76 + grow, 2);
        EXPECT_EQ(call.alphaAtCorner, 0);
        // The centre is covered by the fill, but an outline leaves it empty. A nonzero value for
        // the outline would mean that the fill was still in the raster.
        EXPECT_EQ(call.alphaInside, c.slot == kLineEffectSlot ? 0 : 255);
        // Enlarged by 1.25 about the centre (the outline adds half its width first).
        const float half = c.slot == kLineEffectSlot ? (0.5f + 0.02f / 2) * 1.25f : 0.625f;
        // For the fill this is 0.5 x 1.25 = 0.625, for the outline 0.51 x 1.25 = 0.6375.
        EXPECT_NEAR(call.bounds.max.x, half, 0.02f);
        EXPECT_NEAR(call.bounds.min.y, -half, 0.02f);
    }
}

TEST(MeshLayerDraw, OutlinesLeftOutOfTheMask)
{
    for (bool exclude : { true, false }) {
        SCOPED_TRACE(exclude);
        LayerCanvas canvas;
        canvas.layer->SetMaskingMode(MM_ADD_MASK);
        canvas.layer->fExcludeLinesFromMask = exclude;
        AddSquare(canvas.layer->fMesh, -0.5f, -0.5f, 0.5f, 0.5f, kRed, kBlue, 0.06f);
        canvas.graphics.PushMask(false);
        canvas.Draw(DRAW_BELOW, nullptr);
        const auto bit = [&](int32_t x, int32_t y) {
            return (canvas.graphics.fMask[y * 100 + x] & canvas.graphics.fMaskBit) != 0;
        };
        EXPECT_TRUE(bit(50, 50));
        // On the outline: drawn solid and cut out of the mask, or drawn through the mask and
        // added to it.
        const QV_Point edge = canvas.ScreenOf({ -0.5f, 0 });
        // The middle of the left edge, where fill and outline meet. The centre stays in the mask
        // either way, so only the line's share depends on the setting.
        EXPECT_EQ(bit(edge.x, edge.y), !exclude);
        if (exclude) {
            EXPECT_TRUE(IsBlue(canvas.Pixel(edge.x, edge.y)));
        }
        EXPECT_EQ(canvas.graphics.fFillMode, 1);
    }
}

// The editor draws a noisy outline once, however many extra lines the layer asks for.
TEST(MeshLayerDraw, NoisyOutlinesDrawOneStroke)
{
    const auto draw = [](int32_t extraLines) {
        LayerCanvas canvas;
        canvas.layer->fNoisyLines = true;
        canvas.layer->fExtraLines = extraLines;
        canvas.layer->fExtraSketchy = true;
        AddSquare(canvas.layer->fMesh, -0.5f, -0.5f, 0.5f, 0.5f, rgb_color { 0, 0, 0, 0 }, kBlue, 0.02f);
        canvas.Draw(DRAW_BELOW, nullptr);
        std::vector<bool> blue;
        for (int32_t y = 0; y < 100; y++) {
            for (int32_t x = 0; x < 100; x++)
                blue.push_back(IsBlue(canvas.Pixel(x, y)));
        }
        return blue;
    };
    const std::vector<bool> one = draw(0);
    // Compares two separate canvases pixel by pixel, so besides ignoring the extra lines the noise
    // itself has to come out the same at every draw.
    EXPECT_EQ(draw(5), one);
    // The noise moved the outline off the straight edges.
    LayerCanvas straight;
    AddSquare(straight.layer->fMesh, -0.5f, -0.5f, 0.5f, 0.5f, rgb_color { 0, 0, 0, 0 }, kBlue, 0.02f);
    straight.Draw(DRAW_BELOW, nullptr);
    int32_t differ = 0;
    // Index i runs row by row: i % 100 is the column and i / 100 the row, so 2575 is pixel (75,
    // 25).
    for (int32_t i = 0; i < 100 * 100; i++)
        differ += one[size_t(i)] != IsBlue(straight.Pixel(i % 100, i / 100)) ? 1 : 0;
    EXPECT_GT(differ, 0);
}
