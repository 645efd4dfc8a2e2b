// A canvas drawn again after a change of the selected layer alone takes its layers from the
// picture its last drawing kept, and then leaves exactly the pixels a fresh drawing leaves; where
// the picture would differ (a layer that draws otherwise as the current one, a change besides the
// selection) it draws the layers again. After a step that only put layers in or out of the tree
// above those a few below the current one, the canvas takes those from their picture, with the
// same care.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../lib_vorn/mesh_test_support.h"
#include "../lib_vorn/own_style_support.h"
#include "app_prefs.h"
#include "canvas_layers_below.h"
#include "canvas_view.h"
#include "grouplayer.h"
#include "meshlayer.h"
#include "view_fit.h"
#include "vorndoc.h"

namespace {

// A translucent closed blob of five points around (x, y).
void AddBlob(M_Mesh& mesh, float x, float y, float size, uint8_t tint)
{
    std::vector<QV_Vector2> points;
    for (int32_t i = 0; i < 5; i++) {
        const float angle = float(i) * 1.2566371f;
        points.push_back(QV_Vector2 { x + size * std::cos(angle), y + size * std::sin(angle) });
    }
    const int32_t curve = AddCurve(mesh, points, true);
    std::vector<std::pair<int32_t, int32_t>> edges;
    for (int32_t s = 0; s < 5; s++)
        edges.emplace_back(curve, s);
    M_Shape* shape = mesh.GetShape(AddShape(mesh, edges, true, true));
    DefineOwnStyle(shape->fMyStyle, rgb_color { tint, uint8_t(255 - tint), 90, 150 }, rgb_color { 20, 20, tint, 200 }, 0.02f);
}

MeshLayer* AddBlobLayer(VornDoc& doc, GroupLayer* group, int32_t index)
{
    auto* layer = new MeshLayer;
    for (int32_t i = 0; i < 3; i++)
        AddBlob(layer->fMesh, -0.6f + 0.25f * float(index) + 0.1f * float(i), 0.3f - 0.2f * float(i), 0.3f,
            uint8_t(40 * index + 30 * i));
    if (group)
        group->AddLayer(layer);
    else
        doc.AddLayer(layer);
    return layer;
}

// Overlapping vector layers at the top level (alike ones, one with a selected shape, one with its
// construction lines shown) and one in a group.
struct Blobs {
    VornDoc doc;
    std::vector<MeshLayer*> alike;
    MeshLayer* selectedShape = nullptr;
    MeshLayer* overlays = nullptr;
    MeshLayer* grouped = nullptr;

    Blobs()
    {
        doc.SetShape(400, 200);
        for (int32_t i = 0; i < 3; i++)
            alike.push_back(AddBlobLayer(doc, nullptr, i));
        selectedShape = AddBlobLayer(doc, nullptr, 3);
        selectedShape->fMesh.fShapes[1]->fSelected = true;
        overlays = AddBlobLayer(doc, nullptr, 4);
        overlays->fQualityFlags |= QUALITY_EDIT_OVERLAYS;
        auto* group = new GroupLayer;
        doc.AddLayer(group);
        grouped = AddBlobLayer(doc, group, 5);
        alike.push_back(AddBlobLayer(doc, nullptr, 6));
        doc.DepthSort();
    }
};

std::vector<uint8_t> Pixels(const CanvasView& view)
{
    const QV_PixelBuffer& image = view.fOffscreen.buffer;
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < image.height; y++) {
        const uint8_t* row = image.pixels + ptrdiff_t(y) * image.rowBytes;
        pixels.insert(pixels.end(), row, row + image.width * 4);
    }
    return pixels;
}

// A view of the document, zoomed and turned, on that many threads, keeping its layers' picture
// however quickly they drew.
struct View {
    CanvasView canvas;
    View(VornDoc& doc, int32_t threads)
        : canvas(&doc, 0, false, 0, 0, 239, 130)
    {
        canvas.fKeepLayersAfter = 0;
        canvas.Draw();
        canvas.fGraphics.fZoom = 1.3f;
        canvas.fGraphics.fRotation = 0.3f;
        canvas.fGraphics.fPanX = 0.2f;
        canvas.fDrawThreads = threads;
        canvas.DrawMe();
    }
};

class CanvasLayersPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetPreferences();
        gPrefs.markZero = false;
        for (int32_t& frame : OnionSkinFrames)
            frame = kOnionSkinOff;
    }
    void TearDown() override
    {
        ResetPreferences();
        gToggles.gridShown = false;
    }
};

TEST_F(CanvasLayersPictureTest, ASelectionChangeDrawsWhatAFreshDrawingDraws)
{
    struct Case {
        const char* name;
        std::function<MeshLayer*(Blobs&)> from;
        std::function<MeshLayer*(Blobs&)> to;
        // Done between the drawing that keeps the picture and the redraw.
        std::function<void(Blobs&, CanvasView&)> meanwhile;
        bool fromPicture;
    };
    const auto first = [](Blobs& b) { return b.alike[0]; };
    const auto last = [](Blobs& b) { return b.alike.back(); };
    const auto nothing = [](Blobs&, CanvasView&) {};
    const std::vector<Case> cases = {
        { "between alike layers", first, last, nothing, true },
        { "back down the stack", last, [](Blobs& b) { return b.alike[1]; }, nothing, true },
        { "with the grid between the layers and the overlay", first, last,
            [](Blobs&, CanvasView&) {
                gToggles.gridShown = true;
                gToggles.gridSize = 9;
            },
            true },
        { "to a layer with a selected shape", first, [](Blobs& b) { return b.selectedShape; }, nothing, false },
        { "from a layer with a selected shape", [](Blobs& b) { return b.selectedShape; }, first, nothing, false },
        { "to a layer showing its construction lines", first, [](Blobs& b) { return b.overlays; }, nothing, false },
        { "into a group", first, [](Blobs& b) { return b.grouped; }, nothing, false },
        { "after a marked change", first, last,
            [](Blobs& b, CanvasView&) {
                b.alike[1]->fMesh.fPoints[0]->fPos.x += 0.3f;
                b.doc.SetDirty();
            },
            false },
        { "after the view turned", first, last, [](Blobs&, CanvasView& view) { view.fGraphics.fRotation = 0.5f; },
            false },
        { "at another frame", first, last, [](Blobs& b, CanvasView&) { b.doc.SetCurFrame(3); }, false },
    };
    for (const Case& c : cases) {
        for (int32_t threads : { 1, 5 }) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            ResetPreferences();
            gPrefs.markZero = false;
            gToggles.gridShown = false;
            Blobs blobs;
            blobs.doc.SetSelLayer(c.from(blobs));
            View view(blobs.doc, threads);
            const std::vector<uint8_t> before = Pixels(view.canvas);
            c.meanwhile(blobs, view.canvas);
            blobs.doc.SetSelLayer(c.to(blobs));
            view.canvas.DrawAfterSelection();
            EXPECT_EQ(view.canvas.LayersFromPicture(), c.fromPicture);
            View fresh(blobs.doc, threads);
            fresh.canvas.fGraphics.fRotation = view.canvas.fGraphics.fRotation;
            fresh.canvas.DrawMe();
            EXPECT_TRUE(Pixels(view.canvas) == Pixels(fresh.canvas));
            // The current layer's overlay moved.
            EXPECT_FALSE(Pixels(view.canvas) == before);
        }
    }
}

// A change of the tool, or a view fitted again where it stood, changes none of the layers: the
// canvas takes them from its picture, also when the drawing was put off while a key was handled,
// unless the tool is one the layers draw otherwise for.
TEST_F(CanvasLayersPictureTest, AToolOrAViewFittedAgainTakesTheLayersFromThePicture)
{
    struct Case {
        const char* name;
        std::function<void(Blobs&, CanvasView&)> step;
        bool fromPicture;
    };
    const auto tool = [](const char* name) {
        return [name](Blobs& b, CanvasView& view) {
            b.doc.fCurrentTool = name;
            view.DrawAfterSelection();
        };
    };
    const auto fitHeld = [](Blobs&, CanvasView& view) {
        view.ResetView(kFitLayerPoints);
        const CanvasDrawingHeld held;
        view.ResetView(kFitLayerPoints);
    };
    const std::vector<Case> cases = {
        { "another tool", tool("QV_TranslatePoints"), true },
        { "Select Shape", tool("QV_SelectShape"), false },
        { "a bone tool", tool("QV_ManipulateBones"), false },
        { "Bind Layer", tool("QV_BindLayer"), false },
        { "the view fitted again, drawing held", fitHeld, true },
        { "the view fitted again and a full drawing asked, drawing held",
            [](Blobs&, CanvasView& view) {
                view.ResetView(kFitLayerPoints);
                const CanvasDrawingHeld held;
                view.ResetView(kFitLayerPoints);
                view.DrawMe();
            },
            false },
        { "the view fitted anew", [](Blobs&, CanvasView& view) { view.ResetView(kFitDocumentFrame); }, false },
    };
    for (const Case& c : cases) {
        for (int32_t threads : { 1, 5 }) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            Blobs blobs;
            blobs.doc.SetSelLayer(blobs.alike[1]);
            View view(blobs.doc, threads);
            c.step(blobs, view.canvas);
            EXPECT_EQ(view.canvas.LayersFromPicture(), c.fromPicture);
            View fresh(blobs.doc, threads);
            fresh.canvas.fGraphics.fZoom = view.canvas.fGraphics.fZoom;
            fresh.canvas.fGraphics.fPanX = view.canvas.fGraphics.fPanX;
            fresh.canvas.fGraphics.fPanY = view.canvas.fGraphics.fPanY;
            fresh.canvas.fGraphics.fRotation = view.canvas.fGraphics.fRotation;
            fresh.canvas.DrawMe();
            EXPECT_TRUE(Pixels(view.canvas) == Pixels(fresh.canvas));
        }
    }
}

// A drawing of the whole canvas lets the picture go: a change it showed is not taken back by a
// later change of the selection, and the picture it keeps instead is the new one.
TEST_F(CanvasLayersPictureTest, EveryFullDrawingReplacesThePicture)
{
    Blobs blobs;
    blobs.doc.SetSelLayer(blobs.alike[0]);
    View view(blobs.doc, 5);
    // An unmarked change, drawn: as a drag of points draws each move.
    blobs.alike[1]->fMesh.fPoints[2]->fPos.y -= 0.4f;
    view.canvas.DrawMe();
    blobs.doc.SetSelLayer(blobs.alike[2]);
    view.canvas.DrawAfterSelection();
    EXPECT_TRUE(view.canvas.LayersFromPicture());
    View fresh(blobs.doc, 5);
    EXPECT_TRUE(Pixels(view.canvas) == Pixels(fresh.canvas));

    // Layers that drew quickly keep no picture.
    view.canvas.fKeepLayersAfter = 1e9;
    view.canvas.DrawMe();
    blobs.doc.SetSelLayer(blobs.alike[0]);
    view.canvas.DrawAfterSelection();
    EXPECT_FALSE(view.canvas.LayersFromPicture());
}

// The picture of the very first drawing serves the first change of the selection: the frame
// guides and overlays a drawing leaves behind do not make the next drawing's state differ.
TEST_F(CanvasLayersPictureTest, TheFirstDrawingsPictureServesTheFirstSelectionChange)
{
    Blobs blobs;
    blobs.doc.SetSelLayer(blobs.alike[0]);
    CanvasView canvas(&blobs.doc, 0, false, 0, 0, 239, 130);
    canvas.fKeepLayersAfter = 0;
    canvas.Draw();
    blobs.doc.SetSelLayer(blobs.alike[2]);
    canvas.DrawAfterSelection();
    EXPECT_TRUE(canvas.LayersFromPicture());
    CanvasView fresh(&blobs.doc, 0, false, 0, 0, 239, 130);
    fresh.Draw();
    EXPECT_TRUE(Pixels(canvas) == Pixels(fresh));
}

// Fourteen alike top-level layers, the thirteenth current: a drawing keeps the picture of the
// layers below the margin under it.
struct Stack {
    VornDoc doc;
    std::vector<MeshLayer*> layers;

    Stack()
    {
        doc.SetShape(400, 200);
        // Three rows of six, each over part of the row before it.
        for (int32_t i = 0; i < 14; i++) {
            layers.push_back(AddBlobLayer(doc, nullptr, i % 6));
            for (int32_t p = 0; p < layers.back()->fMesh.fNumPoints; p++)
                layers.back()->fMesh.fPoints[p]->fPos.y += 0.35f * float(i / 6 - 1);
        }
        doc.DepthSort();
        doc.SetSelLayer(layers[12]);
    }
    int32_t KeptBelow() const { return 12 - CanvasLayersBelow::kMargin; }
    // A copy of the current layer put above it, as the Layers panel's Duplicate does.
    MeshLayer* Duplicate()
    {
        const uint64_t before = doc.Changes();
        MeshLayer* copy = AddBlobLayer(doc, nullptr, 2);
        doc.RemoveLayer(copy);
        EXPECT_TRUE(doc.PrepPlaceUndo(copy));
        doc.InsertLayer(copy, doc.GetSelectedLayer(), true);
        doc.SetSelLayer(copy);
        doc.SetDirty();
        doc.NoteRestack(before, { copy });
        return copy;
    }
    // A layer taken out and another selected, as the panel's Delete does.
    void Remove(VornLayer* layer, VornLayer* selected)
    {
        const uint64_t before = doc.Changes();
        EXPECT_TRUE(doc.PrepPlaceUndo(layer) && doc.TakeOutLayer(layer));
        doc.SetSelLayer(selected);
        doc.SetDirty();
        doc.NoteRestack(before, {});
    }
    // The current layer taken out, the one below it selected.
    void Delete()
    {
        VornLayer* layer = doc.GetSelectedLayer();
        Remove(layer, static_cast<VornLayer*>(doc.fLayers.fItems[doc.fLayers.IndexOf(layer) - 1]));
    }
};

class CanvasLayersBelowTest : public CanvasLayersPictureTest {};

TEST_F(CanvasLayersBelowTest, AStepThatOnlyRestacksDrawsWhatAFreshDrawingDraws)
{
    struct Case {
        const char* name;
        std::function<void(Stack&, CanvasView&)> step;
        bool fromBelow;
    };
    const std::vector<Case> cases = {
        { "a duplicate of the current layer", [](Stack& s, CanvasView&) { s.Duplicate(); }, true },
        { "the current layer deleted", [](Stack& s, CanvasView&) { s.Delete(); }, true },
        { "a duplicate undone, then redone",
            [](Stack& s, CanvasView& view) {
                s.Duplicate();
                view.DrawMe();
                ASSERT_TRUE(s.doc.Undo());
                view.DrawMe();
                EXPECT_GT(view.LayersDrawnFrom(), 0);
                ASSERT_TRUE(s.doc.Redo());
            },
            true },
        { "a deletion undone",
            [](Stack& s, CanvasView& view) {
                s.Delete();
                view.DrawMe();
                ASSERT_TRUE(s.doc.Undo());
            },
            true },
        { "the top layer deleted, one below the margin selected instead",
            [](Stack& s, CanvasView&) { s.Remove(s.layers[13], s.layers[1]); }, true },
        // Each must draw every layer again.
        { "the same, the layer selected with a selected shape",
            [](Stack& s, CanvasView&) {
                s.layers[1]->fMesh.fShapes[0]->fSelected = true;
                s.Remove(s.layers[13], s.layers[1]);
            },
            false },
        { "a duplicate below the margin",
            [](Stack& s, CanvasView&) {
                s.doc.SetSelLayer(s.layers[1]);
                s.Duplicate();
            },
            false },
        { "a layer below moved and marked, then a duplicate",
            [](Stack& s, CanvasView&) {
                s.layers[2]->fMesh.fPoints[0]->fPos.x += 0.3f;
                s.doc.SetDirty();
                s.Duplicate();
            },
            false },
        { "a layer below hidden unmarked",
            [](Stack& s, CanvasView&) {
                s.layers[3]->fVisible = false;
                s.Duplicate();
            },
            false },
        { "a restack that touched a layer below",
            [](Stack& s, CanvasView&) {
                const uint64_t before = s.doc.Changes();
                s.layers[0]->fVisible = false;
                s.doc.SetDirty();
                s.doc.NoteRestack(before, { s.layers[0] });
            },
            false },
        { "a layer below deleted",
            [](Stack& s, CanvasView&) {
                s.doc.SetSelLayer(s.layers[2]);
                s.Delete();
            },
            false },
        { "an edit of a layer below undone",
            [](Stack& s, CanvasView& view) {
                s.doc.PrepUndo(s.layers[2]);
                s.layers[2]->fMesh.fPoints[1]->fPos.y += 0.2f;
                s.doc.SetDirty();
                view.DrawMe();
                ASSERT_TRUE(s.doc.Undo());
            },
            false },
        { "the view turned",
            [](Stack& s, CanvasView& view) {
                view.fGraphics.fRotation = 0.5f;
                s.Duplicate();
            },
            false },
    };
    for (const Case& c : cases) {
        for (int32_t threads : { 1, 5 }) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            Stack stack;
            View view(stack.doc, threads);
            EXPECT_EQ(view.canvas.LayersDrawnFrom(), 0);
            c.step(stack, view.canvas);
            view.canvas.DrawMe();
            EXPECT_EQ(view.canvas.LayersDrawnFrom() > 0, c.fromBelow);
            View fresh(stack.doc, threads);
            fresh.canvas.fGraphics.fRotation = view.canvas.fGraphics.fRotation;
            fresh.canvas.fKeepLayersAfter = 1e9;
            fresh.canvas.DrawMe();
            ASSERT_EQ(fresh.canvas.LayersDrawnFrom(), 0);
            EXPECT_TRUE(Pixels(view.canvas) == Pixels(fresh.canvas));
        }
    }
}

} // namespace
