/*
 * Exercises a VornDoc together with the layers, styles, camera channels and views it holds. Most
 * cases build a document in memory, change it through its own calls and then read back lists,
 * pointers or channel values, so no case depends on another. The import cases go further: text is
 * written to a scratch file, ImportEPS passes it to whichever reader SetEPSParser installed, and
 * the resulting mesh, selection, progress calls and console lines are checked. That reader and the
 * progress record are shared by the whole program, so the reader is put back after use and the
 * record is cleared before each import.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <vector>

#include "layer_test_support.h"
#include "m_point.h"
#include "m_shape.h"
#include "m_style.h"
#include "meshlayer.h"
#include "outside_project.h"
#include "qv_iostream.h"
#include "vorn_test_support.h"

namespace {

// Copies the pointers out of the untyped list, so that EXPECT_EQ compares both which layers are
// present and their order. The cast is unchecked: pass only lists whose items are VornLayer
// pointers.
std::vector<VornLayer*> Order(const QV_ArrayList& list)
{
    std::vector<VornLayer*> layers;
    for (int32_t i = 0; i < list.fCount; i++)
        layers.push_back(static_cast<VornLayer*>(list.fItems[i]));
    return layers;
}

// Adds the layer on top of those already there, with its depth keyed at frame 0. The order of the
// calls in a test is therefore the order of fLayers, which the sorting cases use as their starting
// point.
VornLayer* LayerAt(VornDoc& doc, float z, const char* name)
{
    VornLayer* layer = NewBaseLayer(name);
    layer->fTranslation.SetValue(0, QV_Vector3 { 0, 0, z });
    doc.AddLayer(layer);
    return layer;
}

} // namespace

TEST(VornDoc, NewDocumentDefaults)
{
    VornDoc doc;
    EXPECT_EQ(doc.Name(), "Untitled.celv");
    EXPECT_EQ(doc.Width(), 872);
    EXPECT_EQ(doc.Height(), 486);
    EXPECT_EQ(doc.StartFrame(), 1);
    EXPECT_EQ(doc.EndFrame(), 240);
    EXPECT_EQ(doc.Fps(), 24.0f);
    EXPECT_EQ(doc.fBackColor.r, 255);
    EXPECT_EQ(doc.fBackColor.a, 255);
    EXPECT_EQ(doc.fCameraTrack.value.z, 1.7321f);
    EXPECT_EQ(doc.fCameraZoom.value, 1.0f);
    EXPECT_TRUE(doc.fAllow3D);
    EXPECT_EQ(doc.fFocusDistance, 2.0f);
    EXPECT_EQ(doc.fMaxBlur, 0.05f);
    EXPECT_EQ(doc.fVersion, 19);
    EXPECT_TRUE(doc.fCurrentTool.IsEmpty());
    ASSERT_NE(doc.fRedoStream, nullptr);
    EXPECT_EQ(doc.fRedoStream->fVersion, 19);
    EXPECT_EQ(doc.AnimDuration(), 0);

    // An end frame of 0 means "up to the last key". With the one key at frame 30, EndFrame() gives
    // 30, although 0 was set.
    doc.fCameraRoll.SetValue(30, 1);
    doc.SetEndFrame(0);
    EXPECT_EQ(doc.EndFrame(), 30);
}

TEST(VornDoc, LayerIndicesOutOfRangePrintAndGiveNull)
{
    ConsoleCapture console;
    VornDoc doc;
    // One layer makes 0 the only valid index, so -1 and 1 test both sides of the range.
    doc.AddLayer(NewBaseLayer());
    EXPECT_EQ(doc.Layer(-1), nullptr);
    EXPECT_EQ(doc.Layer(1), nullptr);
    EXPECT_EQ(doc.LayerByDepth(5), nullptr);
    EXPECT_NE(doc.Layer(0), nullptr);
    const std::vector<std::string> expected = { "VornDoc:Layer - out of range",
        "VornDoc:Layer - out of range", "VornDoc:LayerByDepth - out of range" };
    EXPECT_EQ(console.lines, expected);
    // The message is printed in opaque red, which sets it apart as an error.
    EXPECT_EQ(console.colors[0].r, 255);
    EXPECT_EQ(console.colors[0].g, 0);
    EXPECT_EQ(console.colors[0].a, 255);
}

// With false the new layer goes just before its sibling in the list, with true just after it. From
// {bottom} the list becomes {below, bottom} and then {below, bottom, above}. The depth list has to
// follow each insertion even though sorting is off, and the name lookup is case-sensitive.
TEST(VornDoc, InsertLayerPlacesBeforeOrAfterItsSibling)
{
    VornDoc doc;
    VornLayer* bottom = NewBaseLayer("bottom");
    doc.AddLayer(bottom);
    VornLayer* below = NewBaseLayer("below");
    doc.InsertLayer(below, bottom, false);
    VornLayer* above = NewBaseLayer("above");
    doc.InsertLayer(above, bottom, true);
    EXPECT_EQ(Order(doc.fLayers), (std::vector<VornLayer*> { below, bottom, above }));
    EXPECT_EQ(Order(doc.fDepthLayers), Order(doc.fLayers));
    EXPECT_EQ(above->fDoc, &doc);
    EXPECT_EQ(doc.LayerByName("above"), above);
    EXPECT_EQ(doc.LayerByName("Above"), nullptr);
}

TEST(VornDoc, DepthSortDrawsFartherLayersFirst)
{
    VornDoc doc;
    VornLayer* near = LayerAt(doc, 0, "near");
    VornLayer* immune = LayerAt(doc, 5, "immune");
    VornLayer* far = LayerAt(doc, -5, "far");
    VornLayer* twin = LayerAt(doc, 0, "twin");
    immune->fImmuneToCamera = true;
    // fDepthSort is still off here, so the call must leave the depth list in plain layer order.
    doc.DepthSort();
    EXPECT_EQ(Order(doc.fDepthLayers), Order(doc.fLayers));

    doc.fDepthSort = true;
    doc.FullDepthSort();
    // The farther layer is sorted past the camera-immune one, which keeps its place; the two
    // layers at the same depth keep their order.
    EXPECT_EQ(Order(doc.fDepthLayers), (std::vector<VornLayer*> { far, immune, near, twin }));

    // The camera stands at z 1.7321 by default. Moving far to 1.5 leaves it about 0.23 away,
    // against about 1.73 for near and twin, so it is now drawn last. The immune layer still holds
    // the second place. No sort is called directly: SetCurFrame has to bring the depth list up to
    // date.
    doc.fDistanceSort = true;
    far->fTranslation.SetValue(0, QV_Vector3 { 0, 0, 1.5f });
    doc.SetCurFrame(0);
    EXPECT_EQ(Order(doc.fDepthLayers), (std::vector<VornLayer*> { near, immune, twin, far }));
}

TEST(VornDoc, GroupsSortTheirOwnSubLayers)
{
    VornDoc doc;
    GroupLayer* group = new GroupLayer;
    doc.AddLayer(group);
    VornLayer* front = NewBaseLayer("front");
    VornLayer* back = NewBaseLayer("back");
    group->AddLayer(front);
    group->AddLayer(back);
    back->fTranslation.SetValue(0, QV_Vector3 { 0, 0, -3 });
    // Only the group's flag is set, not the document's. The frame change must reach the group and
    // sort its own list, where back at -3 is farther than front at 0 and so comes first.
    group->fDepthSort = true;
    doc.SetCurFrame(0);
    EXPECT_EQ(Order(group->fDepthLayers), (std::vector<VornLayer*> { back, front }));
}

TEST(VornDoc, SelectingLeavesActionEditingWhereItDiffers)
{
    VornDoc doc;
    VornLayer* a = NewBaseLayer("a");
    VornLayer* b = NewBaseLayer("b");
    doc.AddLayer(a);
    doc.AddLayer(b);
    // Selecting null is allowed and leaves nothing selected, so the selection of b below counts as
    // the first one.
    doc.SetSelLayer(nullptr);
    EXPECT_EQ(doc.GetSelectedLayer(), nullptr);

    b->fVisible = false;
    a->ActivatePose("walk", true);
    // Selecting a hidden layer also shows it, so fVisible turns true without being set here.
    doc.SetSelLayer(b);
    EXPECT_TRUE(b->fVisible);
    EXPECT_EQ(doc.GetSelectedLayer(), b);
    // The first selection always starts on the main timeline; a is not touched.
    EXPECT_EQ(a->CurrentPose(), "walk");

    // Both layers are now on "walk". Moving the selection between layers on the same pose leaves
    // both poses active.
    b->ActivatePose("walk", true);
    doc.SetSelLayer(a);
    EXPECT_EQ(a->CurrentPose(), "walk");
    EXPECT_EQ(b->CurrentPose(), "walk");

    // The layer being left is on "walk" and the one being entered is on "run". As the names
    // differ, both layers go back to the main timeline, which shows as an empty pose name.
    b->ActivatePose("run", true);
    doc.SetSelLayer(b);
    EXPECT_TRUE(a->CurrentPose().IsEmpty());
    EXPECT_TRUE(b->CurrentPose().IsEmpty());
}

TEST(VornDoc, CountSelectedLayersGathersTheTreeInOrder)
{
    VornDoc doc;
    EXPECT_EQ(doc.CountSelectedLayers(), 0);
    VornLayer* first = NewBaseLayer();
    GroupLayer* group = new GroupLayer;
    VornLayer* inner = NewBaseLayer();
    doc.AddLayer(first);
    doc.AddLayer(group);
    group->AddLayer(inner);
    doc.SetSelLayer(first);
    // A flag on inner alone does not add it to the count, which stays 1 for the selected layer.
    // Once first and group are flagged as well, all three count.
    inner->fSecondarySelection = true;
    EXPECT_EQ(doc.CountSelectedLayers(), 1);
    first->fSecondarySelection = true;
    group->fSecondarySelection = true;
    EXPECT_EQ(doc.CountSelectedLayers(), 3);
    // The count also refills fSelectedLayers, walking the tree with a group before its own
    // sub-layers. Read the list only after a call to CountSelectedLayers, as it is not shown to
    // follow the flags by itself.
    EXPECT_EQ(Order(doc.fSelectedLayers), (std::vector<VornLayer*> { first, group, inner }));
    doc.ClearSecondarySelection();
    EXPECT_FALSE(inner->fSecondarySelection);
    EXPECT_EQ(doc.CountSelectedLayers(), 1);
}

TEST(VornDoc, FrameChangesReachShownLayersAndTheirChannels)
{
    VornDoc doc;
    VornLayer* shown = NewBaseLayer();
    VornLayer* hidden = NewBaseLayer();
    VornLayer* renderOnly = NewBaseLayer();
    doc.AddLayer(shown);
    doc.AddLayer(hidden);
    doc.AddLayer(renderOnly);
    hidden->fVisible = false;
    renderOnly->fRenderOnly = true;
    // The style is added to the document but used by no shape, so its channels must get the frame
    // from the document's own style list and not by way of a layer.
    M_Style* style = new M_Style(0);
    doc.AddStyle(style);
    doc.SetCurFrame(9);
    EXPECT_EQ(shown->CurFrame(), 9);
    // Hidden and render-only layers are passed over and keep frame 0, so a layer's CurFrame() may
    // differ from the frame set on the document.
    EXPECT_EQ(hidden->CurFrame(), 0);
    EXPECT_EQ(renderOnly->CurFrame(), 0);
    EXPECT_EQ(doc.fCameraPanTilt.GetCurFrame(), 9);
    EXPECT_EQ(style->fLineCol.GetCurFrame(), 9);
}

// Covers both directions of the conversion and then the round trip. The fields are hours, minutes,
// seconds and frames, and the last one counts frames at the document's rate: frame 36 at 24 fps is
// one second and 12 frames, written 00:00:01:12.
TEST(VornDoc, Timecodes)
{
    struct Case {
        float fps;
        int32_t frame;
        const char* text;
    };
    // At 25 fps, frames 12 and 13 lie on either side of half a second, so seconds that were
    // rounded instead of cut off would show up at 13. INT32_MIN has no positive counterpart in 32
    // bits, so its size must be taken in a wider or unsigned type: 2147483648 / 24 is 89478485
    // seconds and 8 frames, which is 24855 hours, 8 minutes and 5 seconds.
    const Case toText[] = {
        { 24, 0, "00:00:00:00" },
        { 24, 36, "00:00:01:12" },
        { 24, 86400, "01:00:00:00" },
        { 25, 25, "00:00:01:00" },
        { 25, 12, "00:00:00:12" },
        { 25, 13, "00:00:00:13" },
        { 24, 24 * 3723 + 5, "01:02:03:05" },
        // Before 0: the same time after 0 with one sign before the whole.
        { 24, -5, "-00:00:00:05" },
        { 24, -29, "-00:00:01:05" },
        { 24, -24 * 3723 - 5, "-01:02:03:05" },
        { 25, -25, "-00:00:01:00" },
        { 24, INT32_MIN, "-24855:08:05:08" },
    };
    for (const Case& c : toText) {
        VornDoc doc;
        ASSERT_TRUE(doc.SetFps(c.fps));
        QV_String text;
        doc.FrameToTimecode(c.frame, text);
        EXPECT_EQ(text, c.text) << c.fps << " " << c.frame;
    }

    struct Back {
        const char* text;
        int32_t frame;
    };
    // Fields are read from the right, so missing ones are the larger units: "12" is 12 frames and
    // "1:2:3" is 62 seconds and 3 frames, or 1491. Text without a number gives -1, and numbers too
    // large for a frame stop at the int32_t limits instead of wrapping. A leading minus applies to
    // the whole, so "-00:00:01:05" is -(24 + 5) = -29.
    const Back toFrame[] = {
        { "1:00", 24 },
        { "01:00:00:00", 86400 },
        { "12", 12 },
        { "abc", -1 },
        { "", -1 },
        { "0:-3", -3 },
        { "1:2:3", 24 * 62 + 3 },
        { "99999999999999999999", INT32_MAX },
        { "0:0:0:-99999999999999", INT32_MIN },
        { "-00:00:00:05", -5 },
        { " -00:00:01:05", -29 },
        { "-1:00", -24 },
        { "-0", 0 },
        { "-abc", -1 },
    };
    VornDoc doc;
    for (const Back& c : toFrame)
        EXPECT_EQ(doc.TimecodeToFrame(c.text), c.frame) << c.text;

    // Whatever is written reads back as the frame it was written for.
    for (float fps : { 24.0f, 25.0f, 29.97f }) {
        // Text is written and read at the same rate, since the same text stands for another frame
        // at another rate.
        ASSERT_TRUE(doc.SetFps(fps));
        for (int32_t frame = -200; frame <= 200; frame++) {
            QV_String text;
            doc.FrameToTimecode(frame, text);
            EXPECT_EQ(doc.TimecodeToFrame(text.CString()), frame) << fps << " " << text.CString();
        }
    }
}

// Each setter returns false for a value it refuses, and the frame rate and the width are checked
// to keep their old values. The rate divides in the timecodes and the height in the aspect ratio,
// so neither may be 0.
TEST(VornDoc, SettingsThatWouldDivideByZeroAreRefused)
{
    VornDoc doc;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float fps : { 0.0f, -24.0f, nan, inf })
        EXPECT_FALSE(doc.SetFps(fps)) << fps;
    EXPECT_EQ(doc.Fps(), 24.0f);
    EXPECT_TRUE(doc.SetFps(29.97f));
    EXPECT_EQ(doc.Fps(), 29.97f);

    EXPECT_FALSE(doc.SetShape(0, 100));
    EXPECT_FALSE(doc.SetShape(100, -1));
    EXPECT_EQ(doc.Width(), 872);
    EXPECT_TRUE(doc.SetShape(1, 1));
    EXPECT_EQ(doc.AspectRatio(), 1.0f);

    struct Focus {
        float distance, range;
        bool accepted;
    };
    // The far edge, distance + range / 2, must lie in front of the eye. For -0.5 and 1 it is
    // exactly 0 and is refused; for -0.4 and 1 it is 0.1 and is accepted. -0.4999997 would be
    // written as -0.500000, which puts the edge back at 0, so it is refused too.
    const Focus focus[] = { { -2, 1, false }, { -0.5f, 1, false }, { 0, 0, false }, { nan, 1, false },
        { 2, inf, false },
        // Beyond the eye only by less than the file's six decimals: the file would hold 0 0.
        { 1e-7f, 0, false }, { -0.4999997f, 1, false }, { -0.4f, 1, true }, { 3, 0.5f, true } };
    for (const Focus& f : focus)
        EXPECT_EQ(doc.SetFocus(f.distance, f.range), f.accepted) << f.distance << " " << f.range;
    // The values left are those of the last accepted entry, so keep an accepted one at the end
    // when adding to the table.
    EXPECT_EQ(doc.fFocusDistance, 3.0f);
    EXPECT_EQ(doc.fFocusRange, 0.5f);
}

TEST(VornDoc, DepthOfFieldDefaultsComeFromThePreferences)
{
    VornDoc doc;
    {
        // Whole-number settings come first and fractional ones second. The braces end the life of
        // these preferences before the second set is made.
        LayerPrefs prefs({ { "ProjDofEnabled", 1 } },
            { { "ProjDofDistance", 4 }, { "ProjDofRange", 2 }, { "ProjDofBlur", 0.1f } });
        doc.ApplyDepthOfFieldDefaults();
    }
    EXPECT_TRUE(doc.fDepthOfField);
    EXPECT_EQ(doc.fFocusDistance, 4.0f);
    EXPECT_EQ(doc.fFocusRange, 2.0f);
    EXPECT_EQ(doc.fMaxBlur, 0.1f);
    {
        // A focus range wholly behind the eye is not taken.
        LayerPrefs prefs({}, { { "ProjDofDistance", -5 }, { "ProjDofRange", 1 } });
        doc.ApplyDepthOfFieldDefaults();
    }
    // Each setting is taken on its own. The missing switch and blur fall back to off and 0.05,
    // while the refused focus leaves the earlier distance of 4 in place: -5 + 1 / 2 is still
    // behind the eye.
    EXPECT_FALSE(doc.fDepthOfField);
    EXPECT_EQ(doc.fFocusDistance, 4.0f);
    EXPECT_EQ(doc.fMaxBlur, 0.05f);
}

// The document remembers for four views whether the outside view is on. A known view gets its slot
// back; a new one takes over the next slot in turn and starts with the outside view off.
TEST(VornDoc, FiveViewsShareFourSlots)
{
    VornDoc doc;
    int views[5];
    // Only the addresses matter here, as identities. No QV_View exists behind them, so this works
    // only as long as the document compares the pointers and never reads through them.
    auto view = [&views](int i) { return reinterpret_cast<QV_View*>(&views[i]); };
    for (int i = 0; i < 4; i++) {
        doc.SetCurrentView(view(i));
        EXPECT_EQ(doc.fViewSlot, i);
        doc.EnableOutsideView(true);
    }
    doc.SetCurrentView(view(2));
    EXPECT_EQ(doc.fViewSlot, 2);
    EXPECT_TRUE(doc.IsOutsideViewEnabled());

    // The fifth view takes slot 0 from view 0. When view 0 returns it is unknown, so it takes slot
    // 1, the next in turn, and its earlier setting is gone.
    doc.SetCurrentView(view(4));
    EXPECT_EQ(doc.fViewSlot, 0);
    EXPECT_FALSE(doc.IsOutsideViewEnabled());
    doc.SetCurrentView(view(0));
    EXPECT_EQ(doc.fViewSlot, 1);
    EXPECT_FALSE(doc.IsOutsideViewEnabled());
    EXPECT_EQ(doc.fCurrentView, view(0));
}

TEST(VornDoc, OutsideViewsFrameTheScene)
{
    VornDoc doc;
    doc.fAllow3D = false;
    // Without fAllow3D the request is ignored, so the flag has to be set before the outside view
    // can be enabled.
    doc.EnableOutsideView(true);
    EXPECT_FALSE(doc.IsOutsideViewEnabled());

    doc.fAllow3D = true;
    doc.EnableOutsideView(true);
    QV_Vector3 center;
    float pitch, yaw, distance;
    ASSERT_TRUE(doc.GetOutsideView(center, pitch, yaw, distance));
    EXPECT_FLOAT_EQ(pitch, -0.7853982f);
    EXPECT_FLOAT_EQ(yaw, 0.7853982f);
    // The box holds the origin and the camera at (0, 0, +-1.7321).
    EXPECT_NEAR(center.z, 0, 1e-6f);
    // The box is 2 * 1.7321 long in z and the view stands 2 farther back than that length, about
    // 5.4642 in all. The two angles above are 45 degrees in radians, looking down and to the side.
    EXPECT_NEAR(distance, 2 * 1.7321f + 2, 1e-5f);

    QV_Matrix m;
    doc.GetOutsideViewMatrix(m);
    QV_Vector3 p { 0, 0, 0 };
    // The origin is the centre of the box, so it has to land in the middle of the view, at x and y
    // 0.
    m.TransformHomo(p);
    EXPECT_NEAR(p.x, 0, 1e-5f);
    EXPECT_NEAR(p.y, 0, 1e-5f);
    doc.EnableOutsideView(false);
    // Once the view is switched off, the matrix is written over with one that neither scales x nor
    // shifts z, so nothing of the earlier view remains in it.
    doc.GetOutsideViewMatrix(m);
    EXPECT_EQ(m.m[0], 1.0f);
    EXPECT_EQ(m.m[14], 0.0f);
}

// A shape refers to a style both by name and by pointer. ResolveStyleRefs fills the pointers from
// the names, so a rename or a removal has to deal with both. The shape sits in a group to show
// that the walk goes below the top level.
TEST(VornDoc, RemovedStylesLeaveNoReferenceBehind)
{
    VornDoc doc;
    M_Style* skin = new M_Style(0);
    skin->fName = "Skin";
    M_Style* hair = new M_Style(0);
    hair->fName = "Hair";
    doc.AddStyle(skin);
    doc.AddStyle(hair);
    EXPECT_EQ(doc.FindStyle("Hair"), hair);
    EXPECT_EQ(doc.Style(2), nullptr);

    GroupLayer* group = new GroupLayer;
    MeshLayer* layer = new MeshLayer;
    doc.AddLayer(group);
    group->AddLayer(layer);
    M_Shape* shape = new M_Shape(0);
    shape->fStyleName1 = "Skin";
    shape->fStyleName2 = "Hair";
    layer->Mesh()->AddShape(shape);
    doc.ResolveStyleRefs(nullptr);
    EXPECT_EQ(shape->fStyle1, skin);
    EXPECT_EQ(shape->fStyle2, hair);
    EXPECT_TRUE(doc.IsStyleUsed(hair));

    // The rename changes the name held by the shape and drops its pointer. The pointer returns
    // only after the style itself bears the new name and the references are resolved again.
    doc.RenameStyle("Skin", "Tan");
    EXPECT_EQ(shape->fStyleName1, "Tan");
    EXPECT_EQ(shape->fStyle1, nullptr);
    skin->fName = "Tan";
    doc.ResolveStyleRefs(group);
    EXPECT_EQ(shape->fStyle1, skin);

    doc.RemoveStyle(hair);
    EXPECT_EQ(shape->fStyle2, nullptr);
    EXPECT_EQ(shape->fStyleName2, "");
    EXPECT_FALSE(doc.IsStyleUsed(hair));
    EXPECT_EQ(doc.Style(0), skin);
    EXPECT_EQ(doc.Style(1), nullptr);
    // RemoveStyle takes the style out of the document without deleting it, which is why hair could
    // still be passed to IsStyleUsed above. The caller has to delete it.
    DeleteStyleObject(hair);
}

namespace {

// Stands in for the shell's EPS reader: the stream holds "x y" pairs, joined into one curve.
void ParsePairs(QV_IoStream* stream, M_Mesh* mesh, int32_t, ImportProgress)
{
    std::vector<QV_Vector2> points;
    QV_Vector2 p;
    // Reading stops at the first thing that is not a number, and an x without its y is dropped.
    while (stream->ReadFloat(p.x) && stream->ReadFloat(p.y))
        points.push_back(p);
    if (points.size() < 2)
        return;
    // A first point added with no parent (-1) brings a second one with it, so index 1 already
    // exists and is only moved. Each later point is joined to the last one, so three pairs give
    // exactly three points.
    mesh->AddPoint(points[0], -1, 0);
    mesh->fPoints[1]->SetPos(points[1], 0);
    for (size_t i = 2; i < points.size(); i++)
        mesh->AddPoint(points[i], mesh->fNumPoints - 1, 0);
}

std::vector<std::pair<int32_t, float>> gProgress;

void RecordProgress(int32_t step, float fraction)
{
    gProgress.emplace_back(step, fraction);
}

// Installs the stand-in reader while it lives.
struct StandInParser {
    // The earlier reader is kept and put back by the destructor, which also runs when an ASSERT
    // leaves the test early.
    StandInParser() { previous = SetEPSParser(ParsePairs); }
    ~StandInParser() { SetEPSParser(previous); }
    EPSParser previous;
};

// Returns the imported layer, or null if the number of top-level layers did not change. An import
// into a group therefore also gives null, and the new layer must then be fetched with
// GetSelectedLayer().
MeshLayer* Import(VornDoc& doc, const std::string& contents)
{
    ScratchFile file;
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before ImportEPS opens it.
    std::ofstream(file.Path()) << contents;
    gProgress.clear();
    const int32_t before = doc.CountLayers();
    doc.ImportEPS(file.Path(), RecordProgress);
    VornLayer* selected = doc.GetSelectedLayer();
    if (doc.CountLayers() == before || !selected)
        return nullptr;
    // The cast relies on the import selecting the mesh layer it has just added.
    return static_cast<MeshLayer*>(selected);
}

} // namespace

TEST(VornDoc, ImportEPSCentresTheDrawingAndFitsItsLargerSide)
{
    StandInParser parser;
    VornDoc doc;
    VornLayer* base = NewBaseLayer("base");
    doc.AddLayer(base);
    doc.AddLayer(NewBaseLayer("top"));
    doc.SetSelLayer(base);
    doc.SetCurFrame(5);

    MeshLayer* layer = Import(doc, "0 0\n100 50\n40 10\n");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(gProgress, (std::vector<std::pair<int32_t, float>> { { 1, 1.0f } }));
    EXPECT_EQ(doc.Layer(1), layer);
    EXPECT_EQ(layer->Name(), "record.txt");
    EXPECT_TRUE(doc.fDirty);
    EXPECT_FALSE(layer->fQualityFlags & QUALITY_EDIT_OVERLAYS);
    // The noise amplitude is six pixels given as a share of the document height, 486 by default.
    EXPECT_FLOAT_EQ(layer->fNoiseAmp, 6.0f / 486);
    // Hidden before the frame of the import.
    EXPECT_FALSE(layer->fVisibility.GetValue(0));
    EXPECT_TRUE(layer->fVisibility.GetValue(5));

    M_Mesh* mesh = layer->Mesh();
    ASSERT_EQ(mesh->fNumPoints, 3);
    // The drawing spans 100 by 50 around (50, 25). Its larger side is fitted to 2 units, so
    // offsets are divided by 50: (40, 10) becomes (-10 / 50, -15 / 50) = (-0.2, -0.3).
    const QV_Vector2 expected[] = { { -1, -0.5f }, { 1, 0.5f }, { -0.2f, -0.3f } };
    for (int32_t i = 0; i < 3; i++) {
        const QV_Vector2 p = mesh->fPoints[i]->fAnimPos.GetValue(0);
        EXPECT_NEAR(p.x, expected[i].x, 1e-6f) << i;
        EXPECT_NEAR(p.y, expected[i].y, 1e-6f) << i;
        EXPECT_FALSE(mesh->fPoints[i]->fSelected);
    }

    // Into a group, just above the selected sub-layer.
    GroupLayer* group = new GroupLayer;
    VornLayer* inner = NewBaseLayer("inner");
    doc.AddLayer(group);
    group->AddLayer(inner);
    group->AddLayer(NewBaseLayer("inner top"));
    doc.SetSelLayer(inner);
    layer = Import(doc, "1 1\n2 3\n");
    // The top level holds base, the first import, top and the group. The second import went into
    // the group, so this number does not grow.
    ASSERT_EQ(doc.CountLayers(), 4);
    ASSERT_EQ(group->CountLayers(), 3);
    EXPECT_EQ(group->Layer(1), doc.GetSelectedLayer());
}

// Both sides of such a drawing are 0, so fitting the larger one would divide by zero. The points
// are only moved, from (3, -7) to the origin.
TEST(VornDoc, ImportEPSOfCoincidentPointsOnlyCentresThem)
{
    StandInParser parser;
    VornDoc doc;
    MeshLayer* layer = Import(doc, "3 -7\n3 -7\n");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(doc.Layer(0), layer);
    for (int32_t i = 0; i < layer->Mesh()->fNumPoints; i++) {
        const QV_Vector2 p = layer->Mesh()->fPoints[i]->fAnimPos.GetValue(0);
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.y, 0.0f);
    }
}

TEST(VornDoc, ImportEPSReportsFilesItCannotUse)
{
    ConsoleCapture console;
    {
        // Without a reader nothing is imported, and the console says so.
        const EPSParser previous = SetEPSParser(nullptr);
        VornDoc doc;
        EXPECT_EQ(Import(doc, "10 20 m\n"), nullptr);
        // Put back before the first ASSERT, which would otherwise leave the program without a
        // reader for the tests that follow.
        SetEPSParser(previous);
        ASSERT_EQ(console.lines.size(), 1u);
        EXPECT_NE(console.lines[0].find("could not be read: this program has no EPS reader."), std::string::npos)
            << console.lines[0];
    }
    StandInParser parser;
    VornDoc doc;
    gProgress.clear();
    doc.ImportEPS("/nonexistent/folder/drawing.eps", RecordProgress);
    // A file that cannot be opened reports step 1 at 0, while one that was read but held no points
    // reports it at 1.
    EXPECT_EQ(gProgress, (std::vector<std::pair<int32_t, float>> { { 1, 0.0f } }));
    ASSERT_EQ(console.lines.size(), 2u);
    EXPECT_EQ(console.lines[1],
        "The drawing /nonexistent/folder/drawing.eps could not be read: there is no such file.");
    // A drawing without points adds nothing.
    EXPECT_EQ(Import(doc, "just words\n"), nullptr);
    EXPECT_EQ(gProgress, (std::vector<std::pair<int32_t, float>> { { 1, 1.0f } }));
    EXPECT_EQ(doc.CountLayers(), 0);
    EXPECT_FALSE(doc.fDirty);
}

// The name is what follows the last separator, and both slashes and backslashes count as one
// whatever the platform. The path itself is kept as given.
TEST(VornDoc, SetPathNamesTheDocumentAfterItsFile)
{
    VornDoc doc;
    doc.SetPath("/home/anna/films/walk.celv");
    EXPECT_EQ(doc.Name(), "walk.celv");
    doc.SetPath("C:\\films\\run.celv");
    EXPECT_EQ(doc.Name(), "run.celv");
    EXPECT_EQ(doc.Path(), "C:\\films\\run.celv");
}

TEST(VornDoc, ClearAnimationReachesLayersAndCamera)
{
    VornDoc doc;
    GroupLayer* group = new GroupLayer;
    VornLayer* inner = NewBaseLayer();
    doc.AddLayer(group);
    group->AddLayer(inner);
    inner->fAlpha.SetValue(10, 0);
    doc.fCameraZoom.SetValue(20, 2);
    // The duration is the last key found anywhere: the layer ends at 10, the camera zoom at 20.
    EXPECT_EQ(doc.AnimDuration(), 20);
    doc.ClearAnimation();
    // Clearing leaves one key in each channel and not none, and a duration of 0 shows that no
    // later key remains.
    EXPECT_EQ(inner->fAlpha.CountKeys(), 1);
    EXPECT_EQ(doc.fCameraZoom.CountKeys(), 1);
    EXPECT_EQ(doc.AnimDuration(), 0);
}

// Settings a new document takes from a movie or the settings file are kept in the ranges a
// document file holds, each said; the document then saves as it reads back.
TEST(VornDoc, SettingsFromOutsideAreKeptInRangeAndSaid)
{
    VornDoc doc;
    // The values are width, height, frame rate, start frame and end frame. The text names the
    // source in the messages, and an empty result means that everything was taken as given.
    EXPECT_TRUE(SetOutsideProject(doc, { 1920, 1080, 29.97f, 1, 300 }, "\"clip.mov\"").empty());
    EXPECT_EQ(doc.Width(), 1920);
    EXPECT_EQ(doc.Fps(), 29.97f);
    EXPECT_EQ(doc.EndFrame(), 300);

    // Every value is judged by itself and reported in the order of the fields. Width and height
    // share one wording, so only the number tells them apart.
    const std::vector<std::string> said
        = SetOutsideProject(doc, { 20000, 0, 240, 1, 200000000 }, "\"clip.mov\"");
    EXPECT_EQ(said,
        (std::vector<std::string> {
            "the frame size of \"clip.mov\" 20000 is beyond 1 to 16384; it is set to 16384",
            "the frame size of \"clip.mov\" 0 is beyond 1 to 16384; it is set to 1",
            "the frame rate of \"clip.mov\" 240 is beyond 1 to 120; it is set to 120",
            "the frame range of \"clip.mov\" 200000000 is beyond -100000000 to 100000000; it is set to "
            "100000000" }));
    EXPECT_EQ(doc.Width(), 16384);
    EXPECT_EQ(doc.Height(), 1);
    EXPECT_EQ(doc.Fps(), 120.0f);
    EXPECT_EQ(doc.EndFrame(), 100000000);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A rate that is not a number ends at the upper limit of 120. An end before the start is not
    // raised to it but set to 0, so the document runs to its last key.
    EXPECT_EQ(SetOutsideProject(doc, { 640, 480, nan, 50, 10 }, "the preferences"),
        (std::vector<std::string> {
            "the frame rate of the preferences nan is beyond 1 to 120; it is set to 120",
            "the end frame 10 of the preferences is before the start frame 50; it is set to 0 (up to the "
            "last key)" }));
    EXPECT_EQ(doc.StartFrame(), 50);
    // The field is read directly because EndFrame() would give the frame of the last key in place
    // of the stored 0.
    EXPECT_EQ(doc.fEndFrame, 0);
}
