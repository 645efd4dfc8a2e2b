/*
 * Draws groups whose sub-layers only note how they were asked to draw, then compares those notes,
 * or the pixels left on the canvas, with tables of expected results. Each recording layer appends
 * to a log held by the canvas, so the order of entries is the order in which the group reached its
 * sub-layers. The draw mode travels by reference through the group, so the tests look both at what
 * each sub-layer was given and at what the caller is left with. Masking state changes only for the
 * length of a draw and has to be noted inside it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing_support.h"
#include "layer_test_support.h"
#include "particlelayer.h"
#include "switchlayer.h"

namespace {

// The values are copied during the draw. The group puts a sub-layer's masking mode and the mask
// level back afterwards, so reading them later from the layer or the graphics would miss what was
// in force.
struct DrawCall {
    std::string name;
    int32_t mode;
    int32_t masking;
    int32_t maskDepth;
};

// A layer that notes how it was asked to draw.
class RecordingLayer : public VornLayer {
public:
    // The log is borrowed, so it has to outlive every draw of this layer.
    RecordingLayer(std::vector<DrawCall>* log, const char* name)
        : fLog(log)
    {
        SetName(name);
    }
    int32_t LayerType() override { return LT_VECTOR; }
    void Draw(VornDoc*, XGraphics* graphics, QV_PixelBuffer*, int32_t& drawMode, VornLayer*, RenderSettings*,
        CanvasFrame*) override
    {
        // The mode is read and left alone, so a change between two entries comes from the group
        // and not from a sub-layer.
        fLog->push_back(DrawCall { Name().CString(), drawMode, MaskingMode(), graphics->fMaskDepth });
    }

private:
    std::vector<DrawCall>* fLog;
};

// A group in a document with the sub-layers a, b and c, drawn onto a canvas.
struct GroupCanvas : EditorCanvas {
    // The member initialisers have run by now, so the group exists and the log's address can be
    // given out. The names go in from the bottom up, which makes a the first one drawn.
    GroupCanvas()
    {
        doc.AddLayer(group);
        for (const char* name : { "a", "b", "c" }) {
            RecordingLayer* layer = new RecordingLayer(&log, name);
            group->AddLayer(layer);
            subs.push_back(layer);
        }
    }

    // The names drawn and the mode each was given.
    std::string Draw(int32_t& mode, VornLayer* current)
    {
        // Without this a second draw on the same canvas would report the first one's layers again.
        log.clear();
        group->Draw(&doc, &graphics, nullptr, mode, current, nullptr, nullptr);
        std::string out;
        for (const DrawCall& call : log)
            out += call.name + std::to_string(call.mode) + " ";
        // Each entry is the name, the mode number and a space, so the expected strings end in a
        // space too.
        return out;
    }

    GroupLayer* group = new GroupLayer;
    std::vector<RecordingLayer*> subs;
    std::vector<DrawCall> log;
};

} // namespace

// In the editor modes the current layer gets 1 even when the pass starts as above, and what
// follows it gets 3. Output and onion modes run through unchanged, except that a current group
// turns 9 into 8 for its sub-layers.
TEST(GroupLayerDraw, ModeTurnsAtTheCurrentLayer)
{
    struct Case {
        int32_t mode;
        bool groupCurrent;
        const char* drawn;
        // The mode the caller holds afterwards. A layer drawn next with the same variable would
        // take it over, so a group that contained the current layer has to leave DRAW_ABOVE
        // behind.
        int32_t after;
    };
    const Case cases[] = {
        { DRAW_BELOW, false, "a0 b1 c3 ", DRAW_ABOVE },
        { DRAW_ABOVE, false, "a3 b1 c3 ", DRAW_ABOVE },
        { DRAW_QUICK_PREVIEW, false, "a4 b4 c4 ", DRAW_QUICK_PREVIEW },
        { DRAW_SWF, false, "a5 b5 c5 ", DRAW_SWF },
        { DRAW_ONION, false, "a8 b8 c8 ", DRAW_ONION },
        { DRAW_ONION_CURRENT, false, "a9 b9 c9 ", DRAW_ONION_CURRENT },
        // The whole current group is onion-skinned.
        { DRAW_ONION_CURRENT, true, "a8 b8 c8 ", DRAW_ONION_CURRENT },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.groupCurrent);
        GroupCanvas canvas;
        int32_t mode = c.mode;
        // The cast gives both arms one type, since a group pointer and a recording layer pointer
        // do not convert to each other. The sub-layer at index 1 is b.
        EXPECT_EQ(canvas.Draw(mode, c.groupCurrent ? static_cast<VornLayer*>(canvas.group) : canvas.subs[1]),
            c.drawn);
        EXPECT_EQ(mode, c.after);
    }
}

// The only sub-layer is the current one, so its single log entry shows the turn. Starting from
// DRAW_BELOW it is drawn in DRAW_CURRENT, after which a switch layer leaves DRAW_ABOVE but a
// particle layer leaves DRAW_BELOW.
TEST(GroupLayerDraw, SwitchAndParticleTurnTheModeAtTheirCurrentSubLayerAsAGroupDoes)
{
    struct Case {
        int32_t mode;
        int32_t drawnIn;
        int32_t switchAfter;
    };
    // An output pass keeps its mode: drawn in the editor's manner, the current layer would be
    // missing from the movie.
    const Case cases[] = {
        { DRAW_BELOW, DRAW_CURRENT, DRAW_ABOVE },
        { DRAW_QUICK_PREVIEW, DRAW_QUICK_PREVIEW, DRAW_QUICK_PREVIEW },
        { DRAW_SWF, DRAW_SWF, DRAW_SWF },
    };
    for (const bool particle : { false, true }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (particle ? "particle " : "switch ") << c.mode);
            EditorCanvas canvas;
            GroupLayer* parent = particle ? static_cast<GroupLayer*>(new ParticleLayer) : new SwitchLayer;
            canvas.doc.AddLayer(parent);
            std::vector<DrawCall> log;
            RecordingLayer* current = new RecordingLayer(&log, "b");
            parent->AddLayer(current);
            int32_t mode = c.mode;
            parent->Draw(&canvas.doc, &canvas.graphics, nullptr, mode, current, nullptr, nullptr);
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].mode, c.drawnIn);
            // The particle layer hands its caller back the mode it was given.
            EXPECT_EQ(mode, particle ? c.mode : c.switchAfter);
        }
    }
}

TEST(GroupLayerDraw, CurrentSubGroupKeepsTheMode)
{
    GroupCanvas canvas;
    GroupLayer* inner = new GroupLayer;
    // Passing true places the new group after a, which gives the drawing order a, x, b, c.
    canvas.group->InsertLayer(inner, canvas.subs[0], true);
    inner->AddLayer(new RecordingLayer(&canvas.log, "x"));
    int32_t mode = DRAW_BELOW;
    // Here x gets 0 and not 1, because the current layer is its parent and not x itself. The turn
    // to 3 comes once the inner group is done.
    EXPECT_EQ(canvas.Draw(mode, inner), "a0 x0 b3 c3 ");
}

TEST(GroupLayerDraw, EditPassReachesOnlyTheCurrentPath)
{
    GroupCanvas canvas;
    GroupLayer* inner = new GroupLayer;
    // This becomes the fourth sub-layer, index 3, which the swap below relies on.
    canvas.group->AddLayer(inner);
    inner->AddLayer(new RecordingLayer(&canvas.log, "x"));
    // Drawing order differs from the list order; the edit pass follows the list.
    std::swap(canvas.group->fDepthLayers.fItems[0], canvas.group->fDepthLayers.fItems[3]);
    // The same variable serves all three draws, so a pass that turned the mode would also spoil
    // the strings after it.
    int32_t mode = DRAW_EDIT;
    EXPECT_EQ(canvas.Draw(mode, canvas.subs[2]), "c2 ");
    // The inner group is not current itself, yet it has to be entered because the current layer
    // lies inside it.
    EXPECT_EQ(canvas.Draw(mode, inner->Layer(0)), "x2 ");
    // The current group draws its origin marker only.
    EXPECT_EQ(canvas.Draw(mode, canvas.group), "");
    EXPECT_EQ(mode, DRAW_EDIT);
}

TEST(GroupLayerDraw, CurrentGroupShowsItsOriginInTheEditPass)
{
    for (bool overlays : { true, false }) {
        GroupCanvas canvas;
        // The origin marker depends on this setting even when the group is current.
        canvas.group->ShowConstructionCurves(overlays);
        int32_t mode = DRAW_EDIT;
        canvas.Draw(mode, canvas.group);
        // Smooth lines blend the inactive colour into the white.
        const auto marked = [](rgb_color c) { return c.r > c.g && c.g == c.b && c.g < 250; };
        EXPECT_EQ(canvas.Count(marked) > 0, overlays);
        // The recording layers paint nothing, so a darkened pixel that is not reddish would be
        // something the group drew besides its marker.
        EXPECT_EQ(canvas.Count([](rgb_color c) { return c.g < 250 && !(c.r > c.g); }), 0);
    }
}

// Being current brings back a render-only layer and one whose visibility channel is off, but not
// one whose own visible flag is off. An edit-only layer stays out of output passes even when it is
// current.
TEST(GroupLayerDraw, RenderOnlyEditOnlyAndHiddenLayers)
{
    struct Case {
        const char* what;
        int32_t mode;
        bool current;
        bool drawn;
    };
    const Case cases[] = {
        { "render-only", DRAW_BELOW, false, false },
        { "render-only", DRAW_QUICK_PREVIEW, false, true },
        { "render-only", DRAW_SWF, false, true },
        { "render-only", DRAW_BELOW, true, true },
        { "edit-only", DRAW_BELOW, false, true },
        { "edit-only", DRAW_QUICK_PREVIEW, false, false },
        { "edit-only", DRAW_SWF, false, false },
        { "edit-only", DRAW_QUICK_PREVIEW, true, false },
        { "invisible", DRAW_BELOW, false, false },
        { "invisible", DRAW_BELOW, true, true },
        { "hidden", DRAW_BELOW, false, false },
        { "hidden", DRAW_BELOW, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " " << c.mode << " " << c.current);
        // The flags stay on the layer, so each case needs a fresh canvas.
        GroupCanvas canvas;
        VornLayer* b = canvas.subs[1];
        const std::string what = c.what;
        b->SetRenderOnly(what == "render-only");
        b->SetEditOnly(what == "edit-only");
        if (what == "invisible")
            b->fVisibility.SetValue(0, false);
        if (what == "hidden")
            b->fVisible = false;
        int32_t mode = c.mode;
        const std::string drawn = canvas.Draw(mode, c.current ? b : nullptr);
        // The mode numbers hold no letters, so a b in the string can only be the layer's name.
        EXPECT_EQ(drawn.find('b') != std::string::npos, c.drawn) << drawn;
    }
}

TEST(GroupLayerDraw, GroupMaskLevelAndTheBottomLayerThatDefinesIt)
{
    struct Case {
        int32_t groupMask;
        int32_t view;
        int32_t depthDuringDraw;
        int32_t bottomMasking;
    };
    const Case cases[] = {
        { GROUP_MASK_NONE, kDefaultViewQualityFlags, 0, MM_MASKED },
        { GROUP_MASK_SHOW_ALL, kDefaultViewQualityFlags, 1, MM_MASKED },
        { GROUP_MASK_HIDE_ALL, kDefaultViewQualityFlags, 1, MM_ADD_MASK },
        // Without the masking preview no level is pushed, but the bottom layer still counts.
        { GROUP_MASK_HIDE_ALL, kDefaultViewQualityFlags & ~64, 0, MM_ADD_MASK },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.groupMask << " " << c.view);
        LayerPrefs prefs({ { "QualityFlags", c.view } });
        GroupCanvas canvas;
        canvas.group->SetGroupMask(c.groupMask);
        int32_t mode = DRAW_BELOW;
        canvas.Draw(mode, nullptr);
        // A group that hides all still draws its three sub-layers, and the indexing below needs
        // them.
        ASSERT_EQ(canvas.log.size(), 3u);
        EXPECT_EQ(canvas.log[0].maskDepth, c.depthDuringDraw);
        // The log holds the mode the bottom layer had while it was drawn. The layer itself has to
        // be back at MM_MASKED afterwards, or the borrowed mode would stay in the document.
        EXPECT_EQ(canvas.log[0].masking, c.bottomMasking);
        EXPECT_EQ(canvas.log[1].masking, MM_MASKED);
        EXPECT_EQ(canvas.subs[0]->MaskingMode(), MM_MASKED);
        EXPECT_EQ(canvas.graphics.fMaskDepth, 0);
    }
}

TEST(GroupLayerDraw, HideAllShowsUpperLayersWhereTheBottomLayerIs)
{
    EditorCanvas canvas;
    GroupLayer* group = new GroupLayer;
    canvas.doc.AddLayer(group);
    group->SetGroupMask(GROUP_MASK_HIDE_ALL);
    MeshLayer* bottom = new MeshLayer;
    MeshLayer* top = new MeshLayer;
    group->AddLayer(bottom);
    group->AddLayer(top);
    AddSquare(bottom->fMesh, -0.8f, -0.5f, 0, 0.5f, rgb_color { 255, 0, 0, 255 });
    AddSquare(top->fMesh, -0.9f, -0.9f, 0.9f, 0.9f, rgb_color { 0, 0, 255, 255 });
    int32_t mode = DRAW_BELOW;
    group->Draw(&canvas.doc, &canvas.graphics, nullptr, mode, nullptr, nullptr, nullptr);
    const rgb_color blue { 0, 0, 255, 255 };
    // This point lies in both squares and the upper one covers the red. The next two lie in the
    // upper square only, where the mask keeps the canvas white.
    EXPECT_TRUE(SameColour(canvas.Pixel(30, 50), blue));
    EXPECT_TRUE(SameColour(canvas.Pixel(70, 50), EditorCanvas::kWhite));
    EXPECT_TRUE(SameColour(canvas.Pixel(30, 15), EditorCanvas::kWhite));
    EXPECT_EQ(bottom->MaskingMode(), MM_MASKED);
}

TEST(GroupLayerDraw, MatrixStackAsFound)
{
    GroupCanvas canvas;
    // A transform other than the identity makes a missing pop show up in the matrix comparison
    // below.
    canvas.group->fTranslation.SetValue(0, QV_Vector3 { 0.5f, 0, 0 });
    canvas.group->SetCurFrame(0);
    const QV_Matrix before = canvas.graphics.CurrentTransform();
    int32_t mode = DRAW_BELOW;
    canvas.Draw(mode, nullptr);
    EXPECT_EQ(canvas.graphics.fMatrixDepth, 0);
    // One push more than there is room for: the depth stops at the last level, so the group has to
    // draw with no free level left for its own transform.
    for (int32_t i = 0; i < QV_Graphics::kMatrixLevels; i++)
        canvas.graphics.Push();
    canvas.Draw(mode, nullptr);
    EXPECT_EQ(canvas.graphics.fMatrixDepth, QV_Graphics::kMatrixLevels - 1);
    const QV_Matrix after = canvas.graphics.CurrentTransform();
    // The pushes copy the transform they start from, so the top of the full stack must still equal
    // the matrix taken at the bottom.
    for (int32_t i = 0; i < 16; i++)
        EXPECT_EQ(after.m[i], before.m[i]);
}
